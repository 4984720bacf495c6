// The splitter of blocks longer than prepared, on its own: which samples each piece has,
// and where its events are, when the events fit a piece's room and when they pass it.

#include "processor/LongBlockSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** One piece as it was played: its first sample, its length and its events' positions. */
struct Played
{
    int start, length;
    std::vector<int> positions;
    bool operator== (const Played& other) const
    {
        return start == other.start && length == other.length && positions == other.positions;
    }
};

std::ostream& operator<< (std::ostream& out, const Played& p)
{
    out << "[" << p.start << " +" << p.length << ":";
    for (int position : p.positions)
        out << " " << position;
    return out << "]";
}
} // namespace

TEST (LongBlockSplitter, EachPieceHasTheEventsOfItsSamplesAndEndsBeforeThoseItHasNoRoomFor)
{
    // Pieces of four samples with room for three three-byte events.
    constexpr int roomOfThree = 3 * (LongBlockSplitter::eventHeaderBytes + 3);
    struct Case
    {
        const char* what;
        int blockLength;
        std::vector<int> events;
        std::vector<Played> pieces;
        juce::uint64 leftOut;
    };
    const Case cases[] = {
        { "each event in the piece of its sample, those before and after the block in the first and last",
          10, { -2, 0, 3, 4, 9, 12 }, { { 0, 4, { 0, 0, 3 } }, { 4, 4, { 0 } }, { 8, 2, { 1, 4 } } }, 0 },
        { "a piece whose events pass its room ends before the first that did not fit, which begins the next",
          8, { 1, 1, 2, 2, 3 }, { { 0, 2, { 1, 1, 2 } }, { 2, 4, { 0, 1 } }, { 6, 2, {} } }, 0 },
        { "more events on one sample than a piece holds: the next piece, a sample on, has the rest",
          8, { 1, 1, 1, 1, 1 }, { { 0, 1, { 1, 1, 1 } }, { 1, 4, { 0, 0 } }, { 5, 3, {} } }, 0 },
        { "only events on the block's last sample beyond a piece's room are left out, and counted",
          5, { 4, 4, 4, 4 }, { { 0, 4, {} }, { 4, 1, { 0, 0, 0 } } }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LongBlockSplitter splitter;
        splitter.prepare (4, roomOfThree);
        ASSERT_TRUE (splitter.isLong (c.blockLength));

        juce::MidiBuffer block;
        for (int position : c.events)
            block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), position);

        std::vector<Played> played;
        LongBlockSplitter::BlockEvents events (splitter, block);
        splitter.play (c.blockLength,
                       [&events] (LongBlockSplitter::Piece& piece) { events.fill (piece); },
                       [&played] (int start, int length, juce::MidiBuffer& pieceMidi)
                       {
                           played.push_back ({ start, length, {} });
                           for (const auto event : pieceMidi)
                               played.back().positions.push_back (event.samplePosition);
                       });

        EXPECT_EQ (played, c.pieces);
        EXPECT_EQ (splitter.getNumEventsLeftOut(), c.leftOut);
    }
}
