#pragma once

#include "miditools/midifile/MidiFileContent.h"

/** Writes the compact form as a Standard MIDI File, byte for byte as the framework's
    writer writes a file of the same tracks and events: each event's time rounded to a
    whole tick, a time earlier than the event before written as no distance, running
    status where a channel message repeats the status before it, System Exclusive with
    its length, and an end-of-track event added to a track that holds none. Where that
    writer would make a file no reader reads on through, it does not: the system common
    and real-time messages, which a track has no form for, are left out, and a distance
    longer than a variable-length quantity holds (0x0FFFFFFF ticks) is bridged by empty
    text events, where that writer loses its top bits. One pass over the events, holding
    no more than one track's part of the file at a time.

    Every event must hold at least one byte. Any thread but the audio thread. */
class MidiFileWriter
{
public:
    /** Writes `content` as a file of `fileType` (0, 1 or 2). With `endHeldNotes`, a note
        still sounding at the end of a track gets a note-off (velocity 0) at the track's
        last tick, before its end-of-track event, so that whatever plays the file lets it
        go as the file player does when it reaches the end. False when the stream took a
        write short. */
    static bool write (const MidiFileContent& content, juce::OutputStream& out, int fileType, bool endHeldNotes = false);
};
