#pragma once

#include "miditools/midifile/MidiFileContent.h"

#include <vector>

/** What the voice monitor's overview shows of a sequence: the span of its events, and
    every note-on of all its tracks merged in time order (the order they are drawn in),
    each with the time it ends. A note ends at the next note-off of its channel and key,
    or at the next note-on of them, as the framework pairs notes; a note that nothing
    ends has no end.

    Built in time that grows with the sequence (the merge sorts, the pairing is one
    pass); it keeps the notes only. */
struct SequenceOverview
{
    struct Note
    {
        double start = 0.0;
        double end = 0.0;          // when hasEnd
        juce::uint8 key = 0;       // the key byte as the sequence holds it
        juce::uint8 velocity = 0;
        bool hasEnd = false;
    };

    /** False for a sequence without tracks: there is nothing to show. */
    bool hasTracks = false;
    /** The earliest and the latest time of any event, 0 without events. */
    double first = 0.0, last = 0.0;
    std::vector<Note> notes;

    static SequenceOverview of (const MidiFileContent& content);
};
