/*
 * Exercises MidiMonitorQueue, a fixed-size byte ring that push fills with a record of a message's
 * bytes and a time, and that popAll empties by handing each record back as a MidiMonitorEntry in
 * the order it was pushed. The tests check that records wrapping past the ring's end come out
 * whole, and that a push that cannot fit returns false and adds one to getNumDropped. With one or
 * two writer threads, every message pushed must be either received intact or counted as dropped.
 * Each test reads from a single thread.
 */
#include "miditools/monitors/MidiMonitorQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    // Copies every entry the callback receives into a vector, so a test can check count, order and
    // content after the queue is drained.
    std::vector<MidiMonitorEntry> popAll (MidiMonitorQueue& queue)
    {
        std::vector<MidiMonitorEntry> entries;
        queue.popAll ([&] (const MidiMonitorEntry& e) { entries.push_back (e); });
        return entries;
    }

    // The message's raw bytes as a vector, so whole messages compare with a single equality.
    std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }
}

TEST (MidiMonitorQueue, EntriesComeOutWholeAndInOrderAcrossTheRingsEnd)
{
    // A small ring, so that records keep wrapping around its end.
    MidiMonitorQueue queue (100);
    // Byte 5 is overwritten each round, so an entry left over from an earlier round would not
    // match.
    std::vector<juce::uint8> sysex { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 };

    // Each round adds a 3-byte and a 9-byte record, each plus headerSize, so in 50 rounds the
    // write position goes round the 100-byte ring many times and some records straddle its end.
    for (int round = 0; round < 50; ++round)
    {
        const juce::uint8 note[] = { 0x90, (juce::uint8) (round % 128), 100 };
        sysex[5] = (juce::uint8) round;

        ASSERT_TRUE (queue.push (note, 3, round * 10));
        ASSERT_TRUE (queue.push (sysex.data(), (int) sysex.size(), round * 10 + 1));

        const auto entries = popAll (queue);
        ASSERT_EQ (entries.size(), 2u) << round;
        EXPECT_EQ (entries[0].time, round * 10);
        EXPECT_EQ (bytesOf (entries[0].message), std::vector<juce::uint8> (note, note + 3));
        EXPECT_EQ (entries[1].time, round * 10 + 1);
        EXPECT_EQ (bytesOf (entries[1].message), sysex);
        // After popAll the reader has caught up with the writer, with nothing left half-read.
        EXPECT_TRUE (queue.isEmpty());
    }

    EXPECT_EQ (queue.getNumDropped(), 0);
}

TEST (MidiMonitorQueue, AFullRingCountsWhatItDrops)
{
    MidiMonitorQueue queue (64);
    const juce::uint8 cc[] = { 0xb0, 1, 2 };
    const auto recordSize = MidiMonitorQueue::headerSize + 3;
    // One byte of the 64 is left out of the count; for example, if headerSize were 13, a record
    // would take 16 bytes and 63 / 16 = 3 records fit.
    const auto fits = (64 - 1) / recordSize;

    for (int i = 0; i < fits; ++i)
        EXPECT_TRUE (queue.push (cc, 3, i));

    EXPECT_FALSE (queue.push (cc, 3, 99));
    EXPECT_FALSE (queue.push (cc, 3, 100));
    // Each refused push counts once, and the records already queued stay as they were.
    EXPECT_EQ (queue.getNumDropped(), 2);

    // A message larger than the whole ring, and an empty one, are dropped and counted.
    std::vector<juce::uint8> hugeSysex (200, 0x01);
    EXPECT_FALSE (queue.push (hugeSysex.data(), (int) hugeSysex.size(), 1));
    // Zero bytes is refused and counted like a message that cannot fit.
    EXPECT_FALSE (queue.push (cc, 0, 1));
    EXPECT_EQ (queue.getNumDropped(), 4);

    const auto entries = popAll (queue);
    ASSERT_EQ ((int) entries.size(), fits);
    // The newest kept entry is the last accepted push, time fits - 1, so the refused pushes at
    // times 99 and 100 left nothing behind.
    EXPECT_EQ (entries.back().time, fits - 1);

    // Once drained, the space is free again for new records.
    EXPECT_TRUE (queue.push (cc, 3, 7));
    EXPECT_EQ (popAll (queue).size(), 1u);
}

TEST (MidiMonitorQueue, AWriterThreadAndTheReaderLoseNothingUncounted)
{
    MidiMonitorQueue queue (4096);
    // Every 50th message is a 40-byte System Exclusive message whose body is derived from its
    // index, and the others are 3-byte notes whose key is the index, so each record's content can
    // be checked against its time.
    constexpr int total = 200000;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < total; ++i)
        {
            if ((i % 50) == 0)
            {
                juce::uint8 sysex[40];
                sysex[0] = 0xf0;
                for (int k = 1; k < 39; ++k)
                    sysex[k] = (juce::uint8) ((i + k) & 0x7f);
                sysex[39] = 0xf7;
                queue.push (sysex, 40, i);
            }
            else
            {
                const juce::uint8 note[] = { 0x90, (juce::uint8) (i & 0x7f), 1 };
                queue.push (note, 3, i);
            }
        }

        done = true;
    });

    int received = 0;
    juce::int64 lastTime = -1;
    bool intact = true;

    const auto consume = [&] (const MidiMonitorEntry& e)
    {
        ++received;
        // Times must strictly rise: a dropped record only leaves a gap, but a repeated or
        // reordered one breaks the rise.
        intact = intact && e.time > lastTime;
        lastTime = e.time;
        const auto* raw = e.message.getRawData();

        // The time says which kind of record it should be and what its bytes are, so a record
        // whose header and body come from different pushes fails here.
        if (e.time % 50 == 0)
            intact = intact && e.message.getRawDataSize() == 40 && raw[0] == 0xf0 && raw[39] == 0xf7
                         && raw[1] == (juce::uint8) ((e.time + 1) & 0x7f) && raw[38] == (juce::uint8) ((e.time + 38) & 0x7f);
        else
            intact = intact && e.message.getRawDataSize() == 3 && raw[1] == (juce::uint8) (e.time & 0x7f);
    };

    while (! done.load())
        queue.popAll (consume);

    writer.join();
    // Picks up whatever was pushed after the reader's last pass before done was seen.
    queue.popAll (consume);

    EXPECT_TRUE (intact);
    // Every message is either received or counted as dropped, never lost silently.
    EXPECT_EQ (received + queue.getNumDropped(), total);
    EXPECT_GT (received, 0);
}

// Two writers push at once; each message carries its channel in both the status byte and the third
// byte, so bytes mixed from the two writers fail the check. Times are not checked for order,
// because the writers interleave.
TEST (MidiMonitorQueue, ConcurrentWritersNeverCorruptARecord)
{
    MidiMonitorQueue queue (1 << 20);
    constexpr int perWriter = 20000;

    const auto write = [&] (int channel)
    {
        for (int i = 0; i < perWriter; ++i)
        {
            const juce::uint8 cc[] = { (juce::uint8) (0xb0 | channel), (juce::uint8) (i & 0x7f), (juce::uint8) channel };
            queue.push (cc, 3, i);
        }
    };

    std::thread a (write, 1), b (write, 2);
    a.join();
    b.join();

    int received = 0;
    bool intact = true;
    queue.popAll ([&] (const MidiMonitorEntry& e)
    {
        ++received;
        const auto* raw = e.message.getRawData();
        const auto channel = raw[0] & 0x0f;
        intact = intact && e.message.getRawDataSize() == 3 && (channel == 1 || channel == 2)
                     && raw[2] == channel && raw[1] == (juce::uint8) (e.time & 0x7f);
    });

    EXPECT_TRUE (intact);
    EXPECT_EQ (received + queue.getNumDropped(), 2 * perWriter);
}
