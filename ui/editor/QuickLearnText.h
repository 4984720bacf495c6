#pragma once

#include <juce_core/juce_core.h>

/** The texts of the waiting dialog of a quick MIDI learn. */
namespace QuickLearnText
{
    constexpr const char* title = "Quick MIDI Learn - Waiting for Midi...";

    /** "Unassigned", or "Assigned to CC #7 on OMNI" / "... on Channel 5". */
    juce::String describeAssignment (int controller, int channel);

    /** The whole dialog text for a parameter's display name and its current assignment. */
    juce::String dialogText (const juce::String& parameterName, int controller, int channel);
}
