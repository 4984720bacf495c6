/*
 * Builds the texts of the quick MIDI learn dialog from a parameter name and its current CC
 * assignment.
 */
#include "ui/editor/QuickLearnText.h"

namespace QuickLearnText
{
juce::String describeAssignment (int controller, int channel)
{
    // Any negative controller counts as unassigned; channel 0 reads as OMNI below.
    if (controller < 0)
        return "Unassigned";

    return "Assigned to CC #" + juce::String (controller)
         + (channel == 0 ? juce::String (" on OMNI") : " on Channel " + juce::String (channel));
}

juce::String dialogText (const juce::String& parameterName, int controller, int channel)
{
    return "Assigning Parameter: " + parameterName
         + "\nCurrently " + describeAssignment (controller, channel) + "."
         + "\n\nMove the desired controller on your Midi device.\nClick OK to finish or cancel.";
}
}
