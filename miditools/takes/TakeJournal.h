#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The file a take grows into while it is recorded, in the takes folder, so that a
    program killed while recording (or a host that died) leaves the take behind: the
    recorder appends what it collects from the audio thread's ring some ten times a
    second, never from the audio thread.

    The file: "ZW6TAKE1", the ticks per quarter note and the quarter length in
    microseconds (32 bits each), then a record for each event: its tick (64 bits), its
    size (16 bits), its bytes; numbers little-endian. A file cut inside its last record
    (the program died while writing it) reads up to that record. */
namespace TakeJournal
{
    /** "<name>.journal" files are journals. */
    constexpr const char* extension = ".journal";

    /** The header of a new journal. */
    void writeHeader (juce::MemoryOutputStream& out, int quarterLength);

    /** One event's record. */
    void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size);

    /** The take a journal holds (the tempo and time-signature events first, times in
        ticks from its first event), or nothing for a file of another kind or one with no
        event. Events no recording holds are left out. */
    std::optional<juce::MidiMessageSequence> read (const juce::MemoryBlock& bytes);

    /** Writes every journal of the folder that no living program holds as a take of the
        takes folder and removes it (an empty one is only removed). One line for each
        take recovered, or that could not be. */
    juce::StringArray recoverIn (const juce::File& folder);
}
