/*
 * Names a chord from the held-note bytes. analyse gathers the held notes in ascending order, names
 * two-note fifths and fourths directly, and looks up three or four notes by their interval pairs
 * in ChordTables. It builds the name in a fixed buffer with append and applyRewrites, then passes
 * it to post. post copies the name into a slot guarded by a small AbstractFifo and triggers an
 * async update. handleAsyncUpdate drains the slots as prefixed action messages. An empty name is
 * posted when every note is released.
 */
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "miditools/monitors/ChordTables.h"
#include "core/ActionMessages.h"

#include <cstring>

QvoMidiChordDetector::QvoMidiChordDetector() = default;

QvoMidiChordDetector::~QvoMidiChordDetector()
{
    cancelPendingUpdate();
}

const char* QvoMidiChordDetector::pitchClassName (int note) noexcept
{
    // Note 61 gives pitchNames[1]; a negative root from note1MinusFour gives an empty name, so
    // only the suffix is appended.
    return note < 0 ? "" : ChordTables::pitchNames[note % 12];
}

void QvoMidiChordDetector::append (const char* text) noexcept
{
    const auto used = std::strlen (chordName.data());
    // used never exceeds maxNameLength because every write is bounded, so room cannot wrap;
    // strncat adds at most room characters plus a terminator within the 32-byte buffer.
    const auto room = (size_t) maxNameLength - used;
    std::strncat (chordName.data(), text, room);
}

void QvoMidiChordDetector::applyRewrites() noexcept
{
    for (int r = 0; r < ChordTables::numRewrites; ++r)
    {
        const auto& rewrite = ChordTables::rewrites[r];
        const auto keyLength = std::strlen (rewrite.key);

        // Rewrites apply in table order, each to the result of the ones before it.
        if (std::strstr (chordName.data(), rewrite.key) == nullptr)
            continue;

        // One pass from left to right; replaced text is not searched again.
        Name result {};
        size_t out = 0;

        // out stops at maxNameLength, leaving the zeroed last byte of result as the terminator
        // even when the rewritten name is cut short.
        for (const char* in = chordName.data(); *in != 0 && out < (size_t) maxNameLength;)
        {
            if (std::strncmp (in, rewrite.key, keyLength) == 0)
            {
                for (const char* c = rewrite.replacement; *c != 0 && out < (size_t) maxNameLength; ++c)
                    result[out++] = *c;

                in += keyLength;
            }
            else
            {
                result[out++] = *in++;
            }
        }

        chordName = result;
    }
}

void QvoMidiChordDetector::analyse() noexcept
{
    for (;;)
    {
        chordName[0] = 0;
        noteCount = 0;

        // Scanning 0..127 fills sortedNotes in ascending order, so n1 is the lowest held note.
        for (int note = 0; note < 128; ++note)
            if (heldNotes[(size_t) note] != 0)
                sortedNotes[(size_t) noteCount++] = note;

        if (noteCount == 0)
        {
            post ("");
            return;
        }

        // A single note posts nothing and leaves the previous chord message standing.
        if (noteCount == 1)
            return;

        const int n1 = sortedNotes[0];
        const int n2 = sortedNotes[1];

        if (noteCount == 2)
        {
            // Notes 48 and 55, a fifth apart, name the lower note; 48 and 53, a fourth apart, name
            // the upper one; any other pair posts nothing.
            if (n2 - n1 == 7)
                append (pitchClassName (n1));
            else if (n2 - n1 == 5)
                append (pitchClassName (n2));

            if (chordName[0] != 0)
                post (chordName.data());

            return;
        }

        const int n3 = sortedNotes[2];
        const int d1 = n2 - n1;
        const int d2 = n3 - n2;
        // Only exactly four notes give a fourth interval; with five or more, d3 stays 0 and
        // matches no suffix case.
        const int d3 = noteCount == 4 ? sortedNotes[3] - n3 : 0;

        if (d1 >= 8)
        {
            // A low note far below the rest is taken as released until struck again.
            heldNotes[(size_t) n1] = 0;
            // For example, 36 under 48, 52 and 55 gives d1 = 12, so 36 is cleared in heldNotes and
            // the loop names the remaining three notes.
            continue;
        }

        const ChordTables::IntervalEntry* entry = nullptr;

        // There is no break, so when several table rows match, the last one wins.
        for (int i = 0; i < ChordTables::numIntervals; ++i)
            if (ChordTables::intervals[i].lowerInterval == d1 && ChordTables::intervals[i].upperInterval == d2)
                entry = &ChordTables::intervals[i];

        // An interval pair missing from the table posts nothing.
        if (entry == nullptr)
            return;

        int root = n1;

        switch (entry->root)
        {
            case ChordTables::Root::note1:          root = n1; break;
            case ChordTables::Root::note2:          root = n2; break;
            case ChordTables::Root::note3:          root = n3; break;
            case ChordTables::Root::note1MinusFour: root = n1 - 4; break;
        }

        append (pitchClassName (root));
        append (entry->suffix);

        if (noteCount > 3 && chordName[0] != 0)
        {
            // d3 is the step from the third to the fourth note; for example, 3 appends "7".
            switch (d3)
            {
                case 3: append ("7"); break;
                case 2: append ("6"); break;
                case 4: append ("maj7"); break;
                case 7: append ("add9"); break;
                default: break;
            }
        }

        applyRewrites();

        if (chordName[0] != 0)
            post (chordName.data());

        return;
    }
}

void QvoMidiChordDetector::post (const char* name) noexcept
{
    int start1, size1, start2, size2;
    queue.prepareToWrite (1, start1, size1, start2, size2);

    // A full queue drops the name and counts it rather than waiting on the audio thread.
    if (size1 + size2 < 1)
    {
        droppedMessages.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // A one-item write lands in whichever region is non-empty.
    auto& slot = queuedNames[(size_t) (size1 > 0 ? start1 : start2)];
    slot.fill (0);
    // The slot was zero-filled and strncpy copies at most 31 characters, so the last byte stays a
    // terminator for long names.
    std::strncpy (slot.data(), name, (size_t) maxNameLength);
    queue.finishedWrite (1);
    triggerAsyncUpdate();
}

void QvoMidiChordDetector::deliverPendingMessages()
{
    // Reads one slot at a time until the FIFO is empty, so names written during the drain are
    // delivered as well.
    while (queue.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        queue.prepareToRead (1, start1, size1, start2, size2);
        const juce::String name (queuedNames[(size_t) (size1 > 0 ? start1 : start2)].data());
        queue.finishedRead (1);
        sendActionMessage (ActionMessages::chordPrefix + name);
    }
}

void QvoMidiChordDetector::handleAsyncUpdate()
{
    deliverPendingMessages();
}
