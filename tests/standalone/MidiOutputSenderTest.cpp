// What the organ's blocks send out reaches the chosen MIDI output whole and in order,
// from the sender's own thread: short messages and long system-exclusive ones, across the
// queue's end many times; a queue that the output cannot empty fast enough drops what
// does not fit, counts it, and sends on in order once the output takes again; an output
// given up receives what was still queued for it before it may be closed.

#include "standalone/MidiOutputSender.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using QvoStandalone::MidiOutputSender;

namespace
{
using Bytes = std::vector<juce::uint8>;

/** An event of `size` bytes that tells its number: a system-exclusive one from four
    bytes on, otherwise a controller (or a one-byte clock). */
Bytes eventNumbered (int number, int size)
{
    if (size == 1)
        return { 0xf8 };
    if (size == 2)
        return { 0xc0, (juce::uint8) (number & 0x7f) };
    if (size == 3)
        return { 0xb0, (juce::uint8) (number & 0x7f), (juce::uint8) ((number >> 7) & 0x7f) };
    Bytes sysex ((size_t) size, 0);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    for (size_t i = 1; i + 1 < sysex.size(); ++i)
        sysex[i] = (juce::uint8) ((number + (int) i) & 0x7f);
    return sysex;
}

/** A destination of the test's own, which may be told to hold its thread up, as an
    output device whose queue is full does. */
struct RecordingOutput
{
    MidiOutputSender::Destination destination()
    {
        return [this] (const juce::MidiMessage& m)
        {
            entered.store (true);
            while (held.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            const std::lock_guard<std::mutex> lock (receivedLock);
            received.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
            count.store ((int) received.size());
        };
    }

    std::mutex receivedLock;
    std::vector<Bytes> received;
    std::atomic<int> count { 0 };
    std::atomic<bool> held { false }, entered { false };
};

void sendBlock (MidiOutputSender& sender, const std::vector<Bytes>& events)
{
    juce::MidiBuffer block;
    for (size_t i = 0; i < events.size(); ++i)
        block.addEvent (events[i].data(), (int) events[i].size(), (int) i);
    sender.blockRendered (block);
}
} // namespace

TEST (MidiOutputSender, SendsEveryEventWholeAndInOrderAcrossTheQueuesEnd)
{
    struct Case
    {
        const char* what;
        std::vector<int> sizes;   // of the events of one block, again and again
        int blocks;
    };
    const Case cases[] = {
        { "controllers, a clock and a program change", { 3, 3, 1, 2, 3 }, 8000 },
        { "long system-exclusive messages between short ones", { 3, 700, 2, 4093, 1 }, 60 },
        { "one event as long as an event may be", { 0xffff }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiOutputSender sender;
        RecordingOutput output;
        sender.setDestination (output.destination());

        std::vector<Bytes> expected;
        size_t bytesSent = 0;
        for (int block = 0; block < c.blocks; ++block)
        {
            std::vector<Bytes> events;
            for (const auto size : c.sizes)
                events.push_back (eventNumbered ((int) expected.size() + (int) events.size(), size));
            sendBlock (sender, events);
            for (auto& e : events)
            {
                bytesSent += e.size() + 2;
                expected.push_back (std::move (e));
            }
            // Each block is taken before the next comes: nothing is dropped for room.
            ASSERT_TRUE (waitFor ([&] { return output.count.load() == (int) expected.size(); }))
                << output.count.load() << " of " << expected.size() << " events sent out";
        }
        EXPECT_GT (bytesSent, (size_t) MidiOutputSender::queueBytes) << "the queue's end was never crossed";
        EXPECT_EQ (sender.getDroppedEvents(), 0);

        const std::lock_guard<std::mutex> lock (output.receivedLock);
        ASSERT_EQ (output.received.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ (output.received[i], expected[i]) << "event " << i;
    }
}

TEST (MidiOutputSender, AFullQueueDropsAndCountsWhatDoesNotFitAndSendsOnInOrder)
{
    MidiOutputSender sender;
    RecordingOutput output;
    output.held.store (true);
    sender.setDestination (output.destination());

    // The output holds its thread up on the first event; meanwhile blocks of 1 kB
    // messages come until far more than the queue holds has been sent.
    const int size = 1024;
    sendBlock (sender, { eventNumbered (0, size) });
    ASSERT_TRUE (waitFor ([&] { return output.entered.load(); }));
    const int total = 3 * MidiOutputSender::queueBytes / size;
    for (int i = 1; i < total; ++i)
        sendBlock (sender, { eventNumbered (i, size) });

    const int fit = (MidiOutputSender::queueBytes - 1) / (size + 2);
    EXPECT_EQ (sender.getDroppedEvents(), total - 1 - fit);

    // Let go, the output receives the first event and all that fit, in order; one more
    // block afterwards finds room again.
    output.held.store (false);
    ASSERT_TRUE (waitFor ([&] { return output.count.load() == 1 + fit; }));
    sendBlock (sender, { eventNumbered (total, 3) });
    ASSERT_TRUE (waitFor ([&] { return output.count.load() == 2 + fit; }));

    const std::lock_guard<std::mutex> lock (output.receivedLock);
    for (int i = 0; i <= fit; ++i)
        ASSERT_EQ (output.received[(size_t) i], eventNumbered (i, size)) << "event " << i;
    EXPECT_EQ (output.received.back(), eventNumbered (total, 3));
}

TEST (MidiOutputSender, AnOutputGivenUpReceivesWhatWasQueuedForItFirst)
{
    MidiOutputSender sender;
    RecordingOutput first, second;
    sender.setDestination (first.destination());

    // Many blocks at once, and the output changed right after: whatever the sender's
    // thread had not sent yet goes to the first output before the change returns.
    std::vector<Bytes> expected;
    for (int block = 0; block < 200; ++block)
    {
        std::vector<Bytes> events { eventNumbered (2 * block, 3), eventNumbered (2 * block + 1, 3) };
        sendBlock (sender, events);
        expected.insert (expected.end(), events.begin(), events.end());
    }
    sender.setDestination (second.destination());
    EXPECT_EQ (first.count.load(), (int) expected.size());

    sendBlock (sender, { eventNumbered (9, 3) });
    ASSERT_TRUE (waitFor ([&] { return second.count.load() == 1; }));
    EXPECT_EQ (first.count.load(), (int) expected.size()) << "the output given up was used again";

    const std::lock_guard<std::mutex> lock (first.receivedLock);
    EXPECT_EQ (first.received, expected);
}
