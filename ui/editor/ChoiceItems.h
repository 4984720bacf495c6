#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Items that the editor puts into choice boxes the layout leaves empty. */
namespace ChoiceItems
{
    struct Item
    {
        juce::String text;
        int id;
    };

    /** The split notes 48..84, "48 (C4)" to "84 (C7)", each with the ID note + 1
        (a choice box shows the split-note parameter's value k as item k + 1). */
    std::vector<Item> splitNotes();

    /** "C", "C#", ... "B" for the note modulo 12, followed by note / 12. */
    juce::String noteName (int note);

    constexpr int firstSplitNote = 48;
    constexpr int lastSplitNote = 84;
}
