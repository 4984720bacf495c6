#pragma once

#include "miditools/midifile/MidiFileContent.h"

#include <optional>

/** Reads a Standard MIDI File held in memory into the compact form the player plays.

    It reads what the framework's MIDI file reader reads, byte for byte: the same files
    refused, the same tracks, events, times and order (note-offs put before note-ons of
    the same tick), and the note-offs the framework's pairing adds before a note-on of a
    key that is already down. Its time and memory grow with the file's length: every
    event is appended, the pairing takes one pass, and each length is checked against the
    bytes that are there.

    Message thread, or any thread but the audio thread. */
class MidiFileReader
{
public:
    /** The file's content, or nothing for bytes that are no MIDI file the framework would
        read. */
    std::optional<MidiFileContent> read (const void* data, size_t size);

    /** The work the last read took, in steps: an event parsed, looked at for the order or
        the pairing, compared or moved. */
    juce::int64 getSteps() const noexcept { return steps; }

private:
    void readTrack (const juce::uint8* data, int size, MidiFileContent::Track& track);
    /** For a track with a tick that holds both note-ons and note-offs. */
    void putNoteOffsBeforeNoteOns (MidiFileContent::Track& track);
    /** The note-offs the pairing adds, put in after the events were sorted. */
    void addPairingNoteOffs (MidiFileContent::Track& track);

    juce::int64 steps = 0;
};
