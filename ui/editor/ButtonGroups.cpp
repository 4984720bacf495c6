/*
 * Builds the control IDs of the octave and drawbar-preset radio groups of a manual and maps a
 * pressed button's ID back to its value.
 */
#include "ui/editor/ButtonGroups.h"

namespace
{
const char* manualName (ButtonGroups::Manual manual)
{
    return manual == ButtonGroups::Manual::upper ? "Upper" : "Lower";
}

// Upper and Lower are both five characters, so one prefix length serves both manuals.
constexpr int drawbarPresetPrefixLength = 17;   // "btn_DbPresetUpper", "btn_DbPresetLower"
}

juce::StringArray ButtonGroups::octaveButtons (Manual manual)
{
    const juce::String prefix = juce::String ("btn_Oct") + manualName (manual);
    return { prefix + "Lo", prefix + "NO", prefix + "Hi" };
}

juce::StringArray ButtonGroups::drawbarPresetButtons (Manual manual)
{
    const juce::String prefix = juce::String ("btn_DbPreset") + manualName (manual);
    juce::StringArray ids;
    for (int preset = 0; preset <= 9; ++preset)
        ids.add (prefix + juce::String (preset));
    ids.add (prefix + "A");
    ids.add (prefix + "B");
    return ids;
}

int ButtonGroups::octaveOfButton (const juce::String& controlId)
{
    if (controlId.endsWith ("Lo"))
        return -1;
    if (controlId.endsWith ("Hi"))
        return 1;
    return 0;
}

int ButtonGroups::drawbarPresetOfButton (const juce::String& controlId)
{
    // The letters are tested before the digits are read; A and B map to 10 and 11.
    if (controlId.endsWith ("A"))
        return 10;
    if (controlId.endsWith ("B"))
        return 11;

    // "btn_DbPresetLower7" leaves "7" and gives 7; the empty check is needed because an empty
    // string passes containsOnly.
    const auto number = controlId.substring (drawbarPresetPrefixLength);
    if (! number.containsOnly ("0123456789") || number.isEmpty())
        return 0;
    return number.getIntValue();
}
