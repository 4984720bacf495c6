#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The file a take grows into while it is recorded, in the takes folder, so that a
    program killed while recording (or a host that died, or a power cut) leaves the take
    behind: the recorder appends what it collects from the audio thread's ring some ten
    times a second, never from the audio thread.

    The file ("ZW6TAKE2"): a header of the magic, the ticks per quarter note and the
    quarter length in microseconds (32 bits each), the time the take was recorded
    (milliseconds since 1970, 64 bits) and a CRC-32 of those 24 bytes; then a record for
    each event: the marker 0xF5 0xF4, the record's number (32 bits, counting from 0, or
    0xFFFFFFFF when unnumbered), its tick (32 bits), its size (16 bits), its bytes, and a
    CRC-32 of everything after the marker; numbers little-endian. Each record proves
    itself, so a reader passes over damage (a changed byte, a block of zeros that a power
    cut left in a file not yet synced) to the next record that checks, losing only what
    was damaged, and the numbers say how many records were lost (each number counts
    once, in whatever order the records stand; none can be larger than the file could
    have held records). A file cut inside its last record (the program died while
    writing it) reads up to that record, and that record counts as lost. Only a file
    that begins with the magic (one byte of it may be damaged) is a journal.

    The first form ("ZW6TAKE1", written before: the same header without the time and the
    check, and records of a tick of 64 bits, a size of 16 bits and the bytes) is still
    read; its records prove nothing, so damage is found where a record is impossible,
    and the reader looks for the next place where records make sense again. */
namespace TakeJournal
{
    /** "<name>.journal" files are journals. */
    constexpr const char* extension = ".journal";

    /** A journal that could not be read whole is kept beside the others as
        "<name>.journal.damaged" (never read again at each start, never deleted). */
    constexpr const char* damagedSuffix = "damaged";

    /** The header of a new journal of a take recorded from now (or from `recorded`). */
    void writeHeader (juce::MemoryOutputStream& out, int quarterLength);
    void writeHeader (juce::MemoryOutputStream& out, int quarterLength, juce::Time recorded);

    /** One event's record (unnumbered; a reader then tells losses in bytes and estimates
        their events). */
    void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size);

    /** One event's record, numbered: the recorder's count of the take's records before
        it, so that a reader counts exactly the records it could not read. */
    void writeRecord (juce::MemoryOutputStream& out, double tick, const juce::uint8* data, int size, juce::uint32 number);

    /** What a reading of a journal found. */
    struct Reading
    {
        /** The take (the tempo and time-signature events first, times in ticks from its
            first event); nothing when it holds no event or the file is no journal. */
        std::optional<juce::MidiMessageSequence> take;
        /** The file is a journal of ours (a damaged header included, when what follows
            it proves so). A file that is not is never touched. */
        bool ours = false;
        /** The header was damaged: what it says was mended from its check, or taken from
            the records and the usual tempo. */
        bool headerDamaged = false;
        /** Events read into the take. */
        int eventsRead = 0;
        /** Records that could not be read (counted from their numbers, or estimated from
            the bytes passed over for unnumbered ones), and the bytes passed over. */
        int recordsLost = 0;
        bool recordsLostEstimated = false;
        juce::int64 bytesPassedOver = 0;
        /** Records found a second time (by their numbers), each read once. */
        int recordsRepeated = 0;
        /** When the take was recorded, when the journal says so. */
        std::optional<juce::Time> recorded;

        /** Something in the file could not be read. */
        bool damaged() const noexcept { return headerDamaged || bytesPassedOver > 0 || recordsLost > 0; }
    };

    /** Reads a journal in time that grows in proportion to its bytes, whatever the order
        of its events' ticks. Events no recording holds are left out. */
    Reading readJournal (const juce::MemoryBlock& bytes);

    /** The take a journal holds, or nothing for a file of another kind or one with no
        event (readJournal's take). */
    std::optional<juce::MidiMessageSequence> read (const juce::MemoryBlock& bytes);

    /** Writes every journal of the folder that no living program holds as a take of the
        takes folder, named by the time it was recorded, and removes the journal only once
        the take is whole and synced there (an empty one is only removed). A journal that
        could not be read whole gives what could be read as a partial take and is kept
        aside ("<name>.journal.damaged"); one whose take could not be written stays where
        it is, for the next start. A file of that name that is no journal of ours (a
        user's, a link) is left as it is. One line for each take recovered, or that could
        not be, and for each journal kept aside, saying what was read and what was not. */
    juce::StringArray recoverIn (const juce::File& folder);
}
