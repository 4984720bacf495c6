/*
 * Names MIDI notes as pitch class and octave number, and lists the split-point notes as combo
 * items.
 */
#include "ui/editor/ChoiceItems.h"

juce::String ChoiceItems::noteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0)
        return {};
    // The octave is note / 12, so note 61 gives "C#5".
    return juce::String (names[note % 12]) + juce::String (note / 12);
}

std::vector<ChoiceItems::Item> ChoiceItems::splitNotes()
{
    std::vector<Item> items;
    for (int note = firstSplitNote; note <= lastSplitNote; ++note)
        items.push_back ({ juce::String (note) + " (" + noteName (note) + ")", note + 1 });
    return items;
}
