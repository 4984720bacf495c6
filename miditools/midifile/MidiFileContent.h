#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

/** The tracks of a MIDI sequence in the compact form the file player plays and the voice
    monitor draws from: per track its events in order, each a time in ticks and where its
    bytes lie, the bytes of all of a track's events side by side in one array.

    A framework MidiFile keeps each event in a heap block of its own, some 60 bytes beside
    a three-byte message, and copying one relinks its note pairs by searching; this keeps
    16 bytes beside each message and copies as plain arrays. */
class MidiFileContent
{
public:
    struct Event
    {
        /** In ticks: whole ticks from a file, any value from a sequence built in code. */
        double tick = 0.0;
        juce::uint32 offset = 0;   // of the first byte in the track's bytes
        juce::uint32 size = 0;
    };

    struct Track
    {
        std::vector<Event> events;
        std::vector<juce::uint8> bytes;

        const juce::uint8* dataOf (const Event& e) const noexcept { return bytes.data() + e.offset; }

        /** The time of the last event, 0 for an empty track, as a framework sequence gives
            its end time. */
        double getEndTime() const noexcept { return events.empty() ? 0.0 : events.back().tick; }
    };

    /** As a Standard MIDI File's header gives it: ticks per quarter note when positive,
        SMPTE frames and ticks per frame when negative. */
    short timeFormat = (short) 0xe728;
    std::vector<Track> tracks;

    int getNumTracks() const noexcept { return (int) tracks.size(); }
    size_t getNumEvents() const noexcept;

    /** The heap memory the content holds, room reserved for growth included. */
    size_t getMemorySize() const noexcept;

    /** The events of a framework MIDI file, track by track in their order (note pairs are
        not kept: what plays and what is drawn finds its own). */
    static MidiFileContent fromMidiFile (const juce::MidiFile& file);
};
