#pragma once

#include "miditools/takes/TakeJournal.h"

/** Journals as a recorder leaves them, for tests that damage them and read them back:
    notes of keys 36..95 struck and let go in turn, each note two events. */
namespace JournalBytes
{
/** When the takes of these journals were recorded: 9 March 2024, 21:15:30, local time. */
inline const juce::Time recordedAt (2024, 2, 9, 21, 15, 30, 0, true);

/** A journal of the current form: notes of keys 36..95 struck and let go in turn,
    numbered (the recorder's count of the records before each) or not. */
inline juce::MemoryBlock current (int numNotes, bool numbered = true, bool fallingTicks = false)
{
    juce::MemoryOutputStream out;
    TakeJournal::writeHeader (out, 600000, recordedAt);
    juce::uint32 number = 0;
    for (int i = 0; i < numNotes; ++i)
    {
        const double tick = fallingTicks ? 10.0 * (numNotes - i) : 10.0 * i;
        const juce::uint8 on[] { 0x90, (juce::uint8) (36 + i % 60), 100 }, off[] { 0x80, (juce::uint8) (36 + i % 60), 0 };
        if (numbered)
        {
            TakeJournal::writeRecord (out, tick, on, 3, number++);
            TakeJournal::writeRecord (out, tick + 5, off, 3, number++);
        }
        else
        {
            TakeJournal::writeRecord (out, tick, on, 3);
            TakeJournal::writeRecord (out, tick + 5, off, 3);
        }
    }
    return out.getMemoryBlock();
}

/** A journal of the first form ("ZW6TAKE1"), as the organ wrote them before. */
inline juce::MemoryBlock firstForm (int numNotes, bool fallingTicks = false)
{
    juce::MemoryOutputStream out;
    out.write ("ZW6TAKE1", 8);
    out.writeInt (480);
    out.writeInt (500000);
    for (int i = 0; i < numNotes; ++i)
    {
        const juce::int64 tick = fallingTicks ? 10 * (numNotes - i) : 10 * i;
        for (const juce::uint8 status : { 0x90, 0x80 })
        {
            out.writeInt64 (tick + (status == 0x80 ? 5 : 0));
            out.writeShort (3);
            const juce::uint8 data[] { status, (juce::uint8) (36 + i % 60), (juce::uint8) (status == 0x90 ? 100 : 0) };
            out.write (data, 3);
        }
    }
    return out.getMemoryBlock();
}
}
