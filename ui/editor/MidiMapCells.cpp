/*
 * Converts one ControlInfo entry to and from the texts of the MIDI map table's cells, keyed by the
 * Column numbers.
 */
#include "ui/editor/MidiMapCells.h"

namespace MidiMapCells
{
juce::String textOf (const ControlInfo& entry, int columnId)
{
    switch (columnId)
    {
        case parameter:  return entry.name;
        // Channel 0 means any channel and a negative controller means none, so both show words
        // instead of numbers.
        case channel:    return entry.channel == 0 ? juce::String ("OMNI") : juce::String (entry.channel);
        case controller: return entry.cc < 0 ? juce::String ("OFF") : juce::String (entry.cc);
        // The range is clamped only for display; the stored values are left as they are.
        case minimum:    return juce::String (juce::jlimit (0, 127, entry.midiMin));
        case maximum:    return juce::String (juce::jlimit (0, 127, entry.midiMax));
        default:         return {};
    }
}

bool applyText (ControlInfo& entry, int columnId, const juce::String& typed)
{
    auto text = typed;
    // "off" anywhere in the text, as in "Off" or "cutoff", becomes -1 before the character check.
    if (text.containsIgnoreCase ("off"))
        text = "-1";
    else if (! text.containsOnly ("-0123456789"))
        return false;

    // The leading integer; a text that starts with no digits reads as 0.
    const int n = text.getIntValue();

    switch (columnId)
    {
        case channel:
            entry.channel = juce::jlimit (0, 16, n);
            break;
        case controller:
            // An empty text reads as 0 but means unassigned, so it is tested separately; anything
            // below -1 also unassigns.
            entry.cc = (text.isEmpty() || n < -1) ? -1 : juce::jmin (n, 127);
            break;
        case minimum:
            // Minimum is capped by the current maximum, and maximum is floored by the current
            // minimum, so the pair never crosses: with a maximum of 100, typing 120 as the minimum
            // stores 100.
            entry.midiMin = n < 0 ? 0 : juce::jmin (n, entry.midiMax);
            break;
        case maximum:
            entry.midiMax = n < entry.midiMin ? entry.midiMin : juce::jmin (n, 127);
            break;
        default:
            break;
    }
    return true;
}

bool* flagOf (ControlInfo& entry, int columnId) noexcept
{
    switch (columnId)
    {
        case reversed: return &entry.reversed;
        case latched:  return &entry.latched;
        case locked:   return &entry.locked;
        default:       return nullptr;
    }
}
}
