/*
 * Tests the receiver that accepts one sender at a time on a loopback TCP port, decodes framed wire
 * messages into a two-channel audio block plus MIDI events, and hands them out through popBlock.
 * SetUp starts listening on a free port, connect opens a Sender, and deliver waits on the
 * receiver's accepted and refused counters, because messages are handled on the receiver's own
 * thread and those counters are the only sign that one has been handled. Each test then reads the
 * buffer that popBlock returns and midiBuffer, or checks the counters for refused, overwritten and
 * dropped messages and connections. The tests show that the queue holds four messages, that
 * popBlock repeats the last audio when the queue is empty, and that malformed input leaves both
 * the queue and the output untouched.
 */
#include "miditools/remote/IPCReceiverClass.h"
#include "tests/miditools/MidiTestHelpers.h"
#include "tests/miditools/RemoteInputWire.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    using namespace RemoteInputWire;

    // Sample count shared by the receiver's buffer and most popBlock calls, so a ramp of this
    // length fills one whole block.
    constexpr int block = 128;

    /** The message with one more MIDI event of these bytes. */
    Bytes withEvent (WireMessage m, Bytes bytes)
    {
        // The event goes at position 1, after any events already in the message, and the result is
        // encoded but not framed, so callers still pass it through frame.
        m.midi.push_back ({ 1, std::move (bytes) });
        return m.encode();
    }

    class IPCReceiverClassTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Port 0 asks the system for any free port; getListeningPort then gives the port that
            // was actually bound, and a result of 0 would mean nothing is listening.
            ASSERT_TRUE (receiver.startListening (0));
            port = receiver.getListeningPort();
            ASSERT_GT (port, 0);
        }

        std::unique_ptr<Sender> connect()
        {
            auto s = std::make_unique<Sender> (port);
            EXPECT_TRUE (s->connected);
            // A Sender being connected only means the socket opened; the receiver takes the
            // connection on its own thread, so this waits for isConnected before anything is sent.
            EXPECT_TRUE (eventually ([this] { return receiver.isConnected(); }));
            return s;
        }

        /** Sends and waits until the receiver has accepted or refused the message. */
        void deliver (Sender& s, const Bytes& framed)
        {
            // Both counters are summed so that one helper serves good and malformed messages
            // alike: it returns once either counter has grown past the total taken before sending.
            const auto before = receiver.getNumAcceptedMessages() + receiver.getNumRefusedMessages();
            ASSERT_TRUE (s.send (framed));
            ASSERT_TRUE (eventually ([&] { return receiver.getNumAcceptedMessages() + receiver.getNumRefusedMessages() > before; }));
        }

        std::vector<float> channel (juce::AudioBuffer<float>& b, int c, int n = block)
        {
            // Copies the first n samples of channel c so they can be compared with a ramp; n
            // defaults to a whole block.
            return std::vector<float> (b.getReadPointer (c), b.getReadPointer (c) + n);
        }

        // The receiver is built for block samples, and popBlock hands back a reference to this one
        // buffer, which the later tests compare by address.
        IPCReceiverClass receiver { block };
        int port = 0;
    };
}

TEST_F (IPCReceiverClassTest, NoSenderGivesTheClearedBuffer)
{
    // With no sender and nothing queued, popBlock still returns a full two-channel buffer, all
    // zeros, and adds no MIDI.
    auto& b = receiver.popBlock (block);
    EXPECT_EQ (b.getNumChannels(), 2);
    EXPECT_EQ (b.getNumSamples(), block);
    EXPECT_EQ (b.getMagnitude (0, block), 0.0f);
    EXPECT_TRUE (receiver.midiBuffer.isEmpty());
}

TEST_F (IPCReceiverClassTest, AudioAndMidiArriveAndTheLastBlockRepeats)
{
    auto sender = connect();
    WireMessage m;
    m.audio = { ramp (block, 1.0f), ramp (block, 1000.0f) };
    // A note-on at position 5 and a four-byte SysEx at position 9; both must come out with their
    // positions and bytes unchanged.
    m.midi = { { 5, { 0x90, 60, 100 } }, { 9, { 0xf0, 0x43, 0x10, 0xf7 } } };
    deliver (*sender, frame (m.encode()));
    EXPECT_EQ (receiver.getNumAcceptedMessages(), 1u);

    auto& b = receiver.popBlock (block);
    EXPECT_EQ (channel (b, 0), ramp (block, 1.0f));
    EXPECT_EQ (channel (b, 1), ramp (block, 1000.0f));
    EXPECT_EQ (eventsOf (receiver.midiBuffer),
               (std::vector<TestEvent> { { 5, { 0x90, 60, 100 } }, { 9, { 0xf0, 0x43, 0x10, 0xf7 } } }));

    // The sender goes quiet: the same audio again, no new MIDI.
    receiver.midiBuffer.clear();
    // The queue is now empty, so popBlock repeats the last audio; midiBuffer was cleared just
    // before, so its staying empty shows that no MIDI is repeated.
    auto& again = receiver.popBlock (block);
    EXPECT_EQ (channel (again, 0), ramp (block, 1.0f));
    EXPECT_TRUE (receiver.midiBuffer.isEmpty());
}

TEST_F (IPCReceiverClassTest, ResetSilencesAndSendsAllNotesOff)
{
    auto sender = connect();
    WireMessage loud;
    loud.audio = { ramp (block, 1.0f), ramp (block, 1.0f) };
    deliver (*sender, frame (loud.encode()));
    // The loud block is taken first so that the reset message is the next one queued.
    receiver.popBlock (block);

    WireMessage reset;
    // A message with the reset flag set gives a silent block and exactly one event: controller 123
    // (all notes off) on channel 1 at position 0.
    reset.reset = 1;
    deliver (*sender, frame (reset.encode()));
    auto& b = receiver.popBlock (block);
    EXPECT_EQ (b.getMagnitude (0, block), 0.0f);
    EXPECT_EQ (eventsOf (receiver.midiBuffer), (std::vector<TestEvent> { { 0, { 0xb0, 0x7b, 0x00 } } }));
}

TEST_F (IPCReceiverClassTest, ChannelsAreReadFromTheirOwnRuns)
{
    auto sender = connect();

    // Longer runs than the block: channel 2 still starts at its own run.
    WireMessage longer;
    // Runs of 256 samples per channel: the second channel must be read from the start of its own
    // run at sample 256, not from sample 128 of the first run.
    longer.audio = { ramp (2 * block, 0.0f), ramp (2 * block, 5000.0f) };
    deliver (*sender, frame (longer.encode()));
    auto& b = receiver.popBlock (block);
    EXPECT_EQ (channel (b, 0), ramp (block, 0.0f));
    EXPECT_EQ (channel (b, 1), ramp (block, 5000.0f));

    // One channel: the second keeps what it had.
    WireMessage mono;
    // b still refers to the receiver's buffer, so the checks below see what this message changed
    // and what it left alone.
    mono.numChannels = 1;
    mono.audio = { ramp (block, -7.0f) };
    deliver (*sender, frame (mono.encode()));
    receiver.popBlock (block);
    EXPECT_EQ (channel (b, 0), ramp (block, -7.0f));
    EXPECT_EQ (channel (b, 1), ramp (block, 5000.0f));

    // Shorter runs and a shorter block: only the samples that came are written.
    WireMessage shorter;
    shorter.audio = { ramp (16, 100.0f), ramp (16, 200.0f) };
    deliver (*sender, frame (shorter.encode()));
    // With 16-sample runs and an 8-sample block, only samples 0 to 7 are written; sample 8 still
    // holds the earlier mono ramp's value, -7 + 8.
    receiver.popBlock (8);
    EXPECT_EQ (channel (b, 0, 8), ramp (8, 100.0f));
    EXPECT_EQ (b.getSample (0, 8), -7.0f + 8.0f);
    EXPECT_EQ (channel (b, 1, 8), ramp (8, 200.0f));

    // A block longer than the buffer never writes past it.
    deliver (*sender, frame (longer.encode()));
    // A request for four blocks returns the same buffer, and only its block samples are written.
    EXPECT_EQ (&receiver.popBlock (4 * block), &b);
    EXPECT_EQ (channel (b, 0), ramp (block, 0.0f));
}

TEST_F (IPCReceiverClassTest, MalformedMessagesAreRefusedWithoutHarm)
{
    auto sender = connect();
    WireMessage good;
    good.audio = { ramp (block, 1.0f), ramp (block, 2.0f) };
    good.midi = { { 0, { 0x90, 61, 1 } } };
    deliver (*sender, frame (good.encode()));
    receiver.popBlock (block);
    receiver.midiBuffer.clear();

    // Each variant changes one field of the good message, and every one of them must be refused.
    auto withMagic = good;      withMagic.magic = 0x32365A57;
    auto threeChannels = good;  threeChannels.numChannels = 3;
    auto noChannels = good;     noChannels.numChannels = 0;
    // A channel count this large makes a size computed by multiplying channels and samples
    // overflow, so the message must be refused and not pass a wrapped check.
    auto bigChannels = good;    bigChannels.numChannels = 0x40000000;
    // 20000 samples per channel is more than the receiver allows in one message.
    auto tooLong = good;        tooLong.audio = { ramp (20000, 0.0f), ramp (20000, 0.0f) };
    auto badStatus = good;      badStatus.midi = { { 0, { 0x40, 61, 1 } } };
    auto shortEvent = good;     shortEvent.midi = { { 0, { 0x90, 61 } } };
    auto openSysEx = good;      openSysEx.midi = { { 0, { 0xf0, 1, 2 } } };
    auto negative = good;       negative.midi = { { -3, { 0x90, 61, 1 } } };

    auto encoded = good.encode();
    auto truncated = Bytes (encoded.begin(), encoded.end() - 1);      // sections reach past the end
    auto padded = encoded;  padded.push_back (0);                     // bytes nobody accounts for
    auto oddAudio = encoded;  oddAudio[12] = (juce::uint8) (oddAudio[12] + 4);   // audio bytes not whole frames...
    oddAudio.insert (oddAudio.begin() + 20, { 0, 0, 0, 0 });                      // ...but the length adds up
    auto eventPastSection = encoded;
    eventPastSection[encoded.size() - 5] = 9;                         // event byte count beyond the section

    const std::vector<std::pair<const char*, Bytes>> bad = {
        { "shorter than the head", Bytes { 0x32, 0x36, 0x57 } },
        { "wrong magic", withMagic.encode() },
        { "three channels", threeChannels.encode() },
        { "no channels with audio", noChannels.encode() },
        { "channel count overflowing the size check", bigChannels.encode() },
        { "more samples than allowed", tooLong.encode() },
        { "data byte as status", badStatus.encode() },
        { "incomplete event", shortEvent.encode() },
        { "unterminated SysEx", openSysEx.encode() },
        { "negative position", negative.encode() },
        { "undefined status F4", withEvent (good, { 0xf4 }) },
        { "undefined status F5", withEvent (good, { 0xf5 }) },
        { "undefined status F9", withEvent (good, { 0xf9 }) },
        { "undefined status FD", withEvent (good, { 0xfd }) },
        { "system reset FF", withEvent (good, { 0xff }) },
        { "truncated", truncated },
        { "padded", padded },
        { "audio not whole frames", oddAudio },
        { "event past its section", eventPastSection },
    };

    // For each bad payload: the refused counter grows by exactly one, nothing is queued, and
    // popBlock still repeats the good message's audio with no MIDI, so a refused message changes
    // neither the queue nor the output.
    for (const auto& [name, payload] : bad)
    {
        SCOPED_TRACE (name);
        const auto refusedBefore = receiver.getNumRefusedMessages();
        deliver (*sender, frame (payload));
        EXPECT_EQ (receiver.getNumRefusedMessages(), refusedBefore + 1);
        EXPECT_EQ (receiver.getNumQueuedMessages(), 0);

        auto& b = receiver.popBlock (block);
        EXPECT_EQ (channel (b, 0), ramp (block, 1.0f));
        EXPECT_TRUE (receiver.midiBuffer.isEmpty());
    }

    // A framing count beyond any message is skipped as it arrives; the connection
    // stays usable for the next message.
    Bytes huge (3 * 1024 * 1024, 0x55);
    // deliver returns only if the skipped 3 MiB message still moves the accepted or refused count,
    // so the receiver counts it as well as discarding it.
    deliver (*sender, frame (huge));
    EXPECT_TRUE (receiver.isConnected());

    WireMessage after;
    after.audio = { ramp (block, 9.0f), ramp (block, 9.0f) };
    deliver (*sender, frame (after.encode()));
    EXPECT_EQ (channel (receiver.popBlock (block), 0), ramp (block, 9.0f));
}

TEST_F (IPCReceiverClassTest, ASenderStalledMidMessageIsDroppedAndTheNextIsTaken)
{
    auto stalled = connect();

    // Half a framing head, then silence: the sender holds the one place while it waits.
    WireMessage m;
    m.audio = { ramp (block, 4.0f), ramp (block, 4.0f) };
    const auto framed = frame (m.encode());
    // Five bytes are sent, fewer than a full framing head, so the receiver is left waiting in the
    // middle of a message.
    ASSERT_TRUE (stalled->send (Bytes (framed.begin(), framed.begin() + 5)));

    // The wait allows up to ten stall timeouts, so a slow machine does not fail the test before
    // the receiver drops the sender.
    EXPECT_TRUE (eventually ([this] { return ! receiver.isConnected(); }, 10 * IPCReceiverClass::stalledSenderTimeoutMs));
    EXPECT_FALSE (receiver.isConnected());
    EXPECT_EQ (receiver.getNumDroppedStalledSenders(), 1u);
    // The dropped sender sees its socket closed by the receiver, not just ignored.
    EXPECT_TRUE (stalled->isClosedByPeer());

    // The place is free again for a sender that completes its messages.
    auto next = connect();
    // The same framed message is sent whole on the new connection and is accepted.
    deliver (*next, framed);
    EXPECT_EQ (receiver.popBlock (block).getSample (0, 0), 4.0f);
}

TEST_F (IPCReceiverClassTest, AQuietSenderBetweenMessagesIsKept)
{
    auto sender = connect();
    WireMessage m;
    m.audio = { ramp (block, 5.0f), ramp (block, 5.0f) };
    deliver (*sender, frame (m.encode()));

    // Quiet for longer than a stall is allowed: measured by a second receiver, whose
    // sender stalls in the middle of a message after the quiet one's last message. Once
    // that one has been dropped, the quiet one has been quiet as long.
    IPCReceiverClass clock { block };
    ASSERT_TRUE (clock.startListening (0));
    Sender stalled (clock.getListeningPort());
    ASSERT_TRUE (stalled.connected);
    ASSERT_TRUE (eventually ([&clock] { return clock.isConnected(); }));
    const auto framed = frame (m.encode());
    ASSERT_TRUE (stalled.send (Bytes (framed.begin(), framed.begin() + 5)));
    // The clock receiver's drop shows that at least one stall timeout has passed since the quiet
    // sender's last message.
    ASSERT_TRUE (eventually ([&clock] { return clock.getNumDroppedStalledSenders() == 1u; }, 10 * IPCReceiverClass::stalledSenderTimeoutMs));

    EXPECT_TRUE (receiver.isConnected());
    deliver (*sender, frame (m.encode()));
    // A sender that is quiet between whole messages keeps its connection and is not counted as
    // stalled.
    EXPECT_EQ (receiver.getNumDroppedStalledSenders(), 0u);
}

TEST_F (IPCReceiverClassTest, AFullQueueKeepsTheNewestFour)
{
    auto sender = connect();

    // Five messages arrive with no popBlock between them; the queue holds four, so the oldest,
    // message 1, is overwritten.
    for (int i = 1; i <= 5; ++i)
    {
        WireMessage m;
        m.audio = { ramp (block, (float) i), ramp (block, (float) i) };
        deliver (*sender, frame (m.encode()));
    }

    EXPECT_EQ (receiver.getNumQueuedMessages(), 4);
    EXPECT_EQ (receiver.getNumOverwrittenMessages(), 1u);

    // The four kept messages come out oldest first, 2 to 5, and the next popBlock repeats message
    // 5.
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ (receiver.popBlock (block).getSample (0, 0), (float) i);

    EXPECT_EQ (receiver.getNumQueuedMessages(), 0);
    EXPECT_EQ (receiver.popBlock (block).getSample (0, 0), 5.0f);
}

TEST_F (IPCReceiverClassTest, ASecondSenderIsRefusedAndTheFirstKeepsGoing)
{
    auto first = connect();
    Sender second (port);
    ASSERT_TRUE (second.connected);   // the listener's backlog takes it; the receiver then closes it
    EXPECT_TRUE (second.isClosedByPeer());
    // The counter is the receiver thread's: wait for it rather than for the close.
    EXPECT_TRUE (eventually ([this] { return receiver.getNumRefusedConnections() == 1u; }));
    EXPECT_EQ (receiver.getNumRefusedConnections(), 1u);
    EXPECT_TRUE (receiver.isConnected());

    WireMessage m;
    m.audio = { ramp (block, 3.0f), ramp (block, 3.0f) };
    deliver (*first, frame (m.encode()));
    EXPECT_EQ (receiver.popBlock (block).getSample (0, 0), 3.0f);
}

TEST_F (IPCReceiverClassTest, ALostConnectionSilencesAndANewSenderIsTaken)
{
    {
        auto sender = connect();
        WireMessage m;
        m.audio = { ramp (block, 1.0f), ramp (block, 1.0f) };
        deliver (*sender, frame (m.encode()));
        // Two messages are sent and one is popped, leaving one queued when the sender is destroyed
        // at the end of this scope.
        WireMessage pending = m;
        deliver (*sender, frame (pending.encode()));
        receiver.popBlock (block);
        EXPECT_EQ (receiver.getNumQueuedMessages(), 1);
    }

    // Destroying the Sender closes the connection, and the receiver notices it on its own thread.
    ASSERT_TRUE (eventually ([this] { return ! receiver.isConnected(); }));
    // After a lost connection the output is silence, even though a message is still queued.
    EXPECT_EQ (receiver.popBlock (block).getMagnitude (0, block), 0.0f);

    // A message left from the old sender is not played to the new one.
    auto next = connect();
    // Taking a new sender discards what the old sender left in the queue.
    EXPECT_EQ (receiver.getNumQueuedMessages(), 0);
    EXPECT_EQ (receiver.popBlock (block).getMagnitude (0, block), 0.0f);
}

TEST_F (IPCReceiverClassTest, AnotherFramingMagicEndsTheConnection)
{
    auto sender = connect();
    WireMessage m;
    // The framing magic here differs from the default; unlike a wrong message magic, which is only
    // refused, this closes the connection.
    ASSERT_TRUE (sender->send (frame (m.encode(), 0x12345678)));
    EXPECT_TRUE (eventually ([this] { return ! receiver.isConnected(); }));
    EXPECT_TRUE (sender->isClosedByPeer());
}

TEST_F (IPCReceiverClassTest, ListeningAgainClosesTheConnectionAndBusyPortsFail)
{
    auto sender = connect();
    // Listening again succeeds on a new free port and drops the sender on the old one.
    ASSERT_TRUE (receiver.startListening (0));
    EXPECT_FALSE (receiver.isConnected());
    EXPECT_TRUE (sender->isClosedByPeer());

    IPCReceiverClass other (block);
    // A port already bound fails and leaves the listening port at 0; -1 and 70000 lie outside the
    // 16-bit port range and fail as well.
    EXPECT_FALSE (other.startListening (receiver.getListeningPort()));
    EXPECT_EQ (other.getListeningPort(), 0);
    EXPECT_FALSE (other.startListening (-1));
    EXPECT_FALSE (other.startListening (70000));

    // The new port takes senders.
    port = receiver.getListeningPort();
    auto again = connect();
    EXPECT_TRUE (receiver.isConnected());
}

TEST_F (IPCReceiverClassTest, ListensOnLoopbackOnly)
{
    // Each address of the machine other than loopback is tried with a 500 ms timeout, and none may
    // reach the receiver.
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
    {
        if (address.isNull() || address == juce::IPAddress::local())
            continue;

        SCOPED_TRACE (address.toString().toStdString());
        juce::StreamingSocket outside;
        EXPECT_FALSE (outside.connect (address.toString(), port, 500));
    }
}

TEST (IPCReceiverOversizedEvents, AMessageTooLargeForABlockIsDroppedAndTheEventsBesideItArriveInOrder)
{
    using namespace RemoteInputWire;

    // A block long enough that its MIDI section may hold the largest events the wire
    // can describe (a 16-bit count). The framework's buffer walks past at most 65,529.
    constexpr int longBlock = 16384;
    // A receiver of 16384 samples, so the MIDI section has room for events as large as the wire's
    // 16-bit count allows.
    IPCReceiverClass receiver (longBlock);
    ASSERT_TRUE (receiver.startListening (0));
    Sender sender (receiver.getListeningPort());
    ASSERT_TRUE (sender.connected);
    ASSERT_TRUE (eventually ([&] { return receiver.isConnected(); }));

    struct Case { int messageBytes; bool arrives; };
    // 65529 bytes is the largest SysEx that must arrive; the sizes above it up to 65535 must be
    // dropped.
    const Case cases[] = { { 65529, true }, { 65530, false }, { 65533, false }, { 65535, false } };
    juce::uint64 droppedBefore = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.messageBytes) + " bytes");
        // A SysEx of exactly messageBytes bytes, with the start and end status bytes at its ends
        // and filler in between.
        Bytes sysex ((size_t) c.messageBytes, 0x2a);
        sysex.front() = 0xf0;
        sysex[1] = 0x7d;
        sysex.back() = 0xf7;

        WireMessage m;
        // The large event shares position 3 with a later note-on, so the check also shows that
        // dropping it keeps the events around it in order.
        m.midi = { { 0, { 0x90, 60, 100 } }, { 3, sysex }, { 3, { 0x91, 48, 100 } }, { 7, { 0x80, 60, 0 } } };
        const auto acceptedBefore = receiver.getNumAcceptedMessages();
        ASSERT_TRUE (sender.send (frame (m.encode())));
        ASSERT_TRUE (eventually ([&] { return receiver.getNumAcceptedMessages() > acceptedBefore; }));

        receiver.midiBuffer.clear();
        {
            const HangWatchdog watchdog ("taking a remote message with a large system-exclusive event");
            receiver.popBlock (longBlock);
        }

        std::vector<TestEvent> expected { { 0, { 0x90, 60, 100 } } };
        if (c.arrives)
            expected.push_back ({ 3, std::vector<int> (sysex.begin(), sysex.end()) });
        expected.push_back ({ 3, { 0x91, 48, 100 } });
        expected.push_back ({ 7, { 0x80, 60, 0 } });
        EXPECT_EQ (eventsOf (receiver.midiBuffer), expected);
        // The dropped-oversized counter grows by one for each case that does not arrive, and by
        // nothing otherwise.
        EXPECT_EQ (receiver.getNumDroppedOversizedEvents(), droppedBefore + (c.arrives ? 0u : 1u));
        droppedBefore = receiver.getNumDroppedOversizedEvents();
    }
}
