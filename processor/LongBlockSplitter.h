#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <limits>

/** Plays a block longer than the length a host prepared for in pieces of that length.

    Hosts are not supposed to send such a block, but some do; what is sized at preparation
    (a wrapper's scratch buffers, the remote input's block, the audio player's buffer) holds
    only the prepared length. Each piece is played as the host's own block of that length
    would be, with the events of its own samples at their places in it, so the sound runs
    on across the pieces as it does across blocks. The processor and the VST3 wrapper (see
    cmake/patches) cut their long blocks with it.

    A piece's events are put together in a buffer whose room is made at preparation. Events
    given in the order of their samples are appended, each in constant time; one given
    before an earlier one is put in its place. Nothing here allocates or waits once
    prepared: an event that does not fit is never added (see Piece::add and BlockEvents).
*/
class LongBlockSplitter
{
public:
    /** Off the audio thread, while no block runs: pieces of `pieceLength` samples (at
        least one), each with room for `roomBytes` bytes of events. */
    void prepare (int pieceLength, int roomBytes);

    int getPieceLength() const noexcept { return pieceLength.load (std::memory_order_relaxed); }
    /** True when a block of this length is played in pieces. */
    bool isLong (int numSamples) const noexcept { return numSamples > getPieceLength(); }

    /** Events the pieces could not hold (see BlockEvents), since the splitter was made. */
    juce::uint64 getNumEventsLeftOut() const noexcept { return eventsLeftOut.load (std::memory_order_relaxed); }
    /** Counts an event that a filling function left out for want of room. */
    void countLeftOut() noexcept { eventsLeftOut.fetch_add (1, std::memory_order_relaxed); }

    //==============================================================================
    /** One piece of a block while its events are put together. */
    class Piece
    {
    public:
        int getStart() const noexcept { return start; }
        int getEnd() const noexcept { return end; }
        bool isFirst() const noexcept { return start == 0; }
        bool isLast() const noexcept { return end == blockLength; }

        /** True when an event stamped at this sample of the block belongs to the piece:
            the first piece also takes those stamped before the block, the last those
            stamped past its end. */
        bool holds (int blockPosition) const noexcept
        {
            return (isFirst() || blockPosition >= start) && (isLast() || blockPosition < end);
        }

        /** Adds an event stamped at a sample of the block, at its place in the piece (an
            earlier one at the piece's first sample). False, with nothing added, when it
            does not fit the room made at preparation. */
        bool add (const juce::uint8* data, int numBytes, int blockPosition) noexcept;

        /** The piece ends before the sample, for an event given in time order that did
            not fit: the next piece begins with it. Events of that sample already added
            stay at the piece's end, where a block takes those stamped past its end, which
            is the same sample. A piece is at least one sample long (an event at its first
            sample goes to the next piece, a sample on); false when the piece cannot end
            earlier than it does, as on the block's last sample. */
        bool endBefore (int blockPosition) noexcept;

    private:
        friend class LongBlockSplitter;
        Piece (juce::MidiBuffer& m, int room, int s, int e, int length) noexcept
            : midi (m), roomBytes (room), start (s), end (e), blockLength (length) {}

        juce::MidiBuffer& midi;
        const int roomBytes;
        const int start;
        int end;
        const int blockLength;
        int lastPosition = 0;
    };

    /** Plays a block of numSamples in pieces, in order: fill (Piece&) puts the events of a
        piece together, then playPiece (start, length, juce::MidiBuffer& pieceMidi) plays
        it. Audio thread. */
    template <typename Fill, typename PlayPiece>
    void play (int numSamples, Fill&& fill, PlayPiece&& playPiece)
    {
        const int length = getPieceLength();
        lastGathered = 0;
        for (int start = 0; start < numSamples;)
        {
            pieceMidi.clear();
            Piece piece (pieceMidi, roomBytes, start, numSamples - start > length ? start + length : numSamples, numSamples);
            fill (piece);
            playPiece (start, piece.getEnd() - start, pieceMidi);
            start = piece.getEnd();
        }
    }

    //==============================================================================
    /** A block's events, in the order of their samples (as a MIDI buffer holds them), read
        in place while its pieces play: each piece takes those of its own samples. Where a
        piece's room is full, the piece ends before the first event that did not fit, and
        the next piece takes it, so that every event still sounds at its own sample. Only
        events on the block's last sample beyond a whole piece's room are left out (and
        counted). */
    class BlockEvents
    {
    public:
        BlockEvents (LongBlockSplitter& owner, const juce::MidiBuffer& events) noexcept
            : splitter (owner), next (events.cbegin()), end (events.cend()) {}

        void fill (Piece& piece) noexcept;

    private:
        LongBlockSplitter& splitter;
        juce::MidiBufferIterator next;
        const juce::MidiBufferIterator end;
    };

    //==============================================================================
    /** Appends the events of a piece that starts at `offset` of the block to a buffer
        that gathers the block's events within `roomBytes` (from play's function, into a
        buffer that was empty when the block began); false when some did not fit (they
        are left out, and counted). */
    bool gather (juce::MidiBuffer& into, int roomBytes, const juce::MidiBuffer& piece, int offset) noexcept;

    /** The bytes an event takes in a MIDI buffer besides its own: its sample and size. */
    static constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));

private:
    std::atomic<int> pieceLength { std::numeric_limits<int>::max() };
    int roomBytes = 0;
    juce::MidiBuffer pieceMidi;
    int lastGathered = 0;
    std::atomic<juce::uint64> eventsLeftOut { 0 };
};
