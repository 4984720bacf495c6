// The on-screen keyboard's hand-overs between the editor and the audio thread: played
// events reach a block once and in order, lights reach the display once and in order,
// and what the audio side cannot hand over is counted, never waited for or grown into.

#include "processor/KeyboardHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    std::vector<int> notesOf (const juce::MidiBuffer& buffer)
    {
        std::vector<int> notes;
        for (const auto m : buffer)
            notes.push_back (m.getMessage().getNoteNumber());
        return notes;
    }
}

TEST (KeyboardHandOver, PlayedEventsReachOneBlockInOrderAtItsStart)
{
    KeyboardHandOver handOver;
    handOver.play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    handOver.play (juce::MidiMessage::noteOff (2, 48));

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 90), 17);   // the host's own event stays
    handOver.takePlayedEvents (block);

    std::vector<std::pair<int, int>> events;   // (sample, status)
    for (const auto m : block)
        events.emplace_back (m.samplePosition, (int) m.data[0]);
    EXPECT_EQ (events, (std::vector<std::pair<int, int>> { { 0, 0x90 }, { 0, 0x81 }, { 17, 0x92 } }));

    juce::MidiBuffer next;
    handOver.takePlayedEvents (next);
    EXPECT_TRUE (next.isEmpty()) << "an event is played once";
}

TEST (KeyboardHandOver, LightsReachTheDisplayOnceOnTheirManualsChannel)
{
    KeyboardHandOver handOver;
    handOver.showNote (true, 1, 64);
    handOver.showNote (true, 3, 200);   // the note is kept in range
    handOver.showNote (false, 2, 40);

    const auto& shown = handOver.takeShownEvents();
    std::vector<std::vector<int>> bytes;
    for (const auto m : shown)
        bytes.push_back ({ m.data[0], m.data[1], m.data[2] });
    EXPECT_EQ (bytes, (std::vector<std::vector<int>> { { 0x90, 64, 127 }, { 0x92, 200 & 0x7f, 127 }, { 0x81, 40, 0 } }));
    EXPECT_TRUE (handOver.takeShownEvents().isEmpty()) << "a light is handed over once";

    handOver.showAllNotesOff();
    int channels = 0;
    for (const auto m : handOver.takeShownEvents())
    {
        const auto message = m.getMessage();
        EXPECT_TRUE (message.isAllNotesOff());
        EXPECT_EQ (message.getChannel(), ++channels);
    }
    EXPECT_EQ (channels, 16);
    EXPECT_EQ (handOver.getDroppedShownEvents(), 0);
}

TEST (KeyboardHandOver, AFullLightBufferCountsWhatItLeavesOutAndNeverGrows)
{
    KeyboardHandOver handOver;
    constexpr int sent = 2000;   // far more than the room holds
    for (int i = 0; i < sent; ++i)
        handOver.showNote (true, 1, i);

    const auto& shown = handOver.takeShownEvents();
    EXPECT_LE (shown.data.size(), KeyboardHandOver::shownRoom);
    EXPECT_GT (handOver.getDroppedShownEvents(), 0);
    EXPECT_EQ (shown.getNumEvents() + handOver.getDroppedShownEvents(), sent) << "every light is shown or counted";

    // The oldest are the ones kept, and the room is free again once taken.
    const auto notes = notesOf (shown);
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.front(), 0);
    const int droppedBefore = handOver.getDroppedShownEvents();
    handOver.showNote (true, 1, 5);
    EXPECT_EQ (notesOf (handOver.takeShownEvents()), (std::vector<int> { 5 }));
    EXPECT_EQ (handOver.getDroppedShownEvents(), droppedBefore);
}

TEST (KeyboardHandOver, BothSidesAtOnceLoseNothingUncounted)
{
    KeyboardHandOver handOver;
    constexpr int count = 3000;
    std::atomic<bool> done { false };

    // The editor plays while the audio side takes blocks: every event arrives, in order.
    std::vector<int> received;
    const auto takeBlock = [&]
    {
        juce::MidiBuffer block;
        handOver.takePlayedEvents (block);
        for (const auto note : notesOf (block))
            received.push_back (note);
    };
    std::thread editor ([&]
    {
        for (int i = 0; i < count; ++i)
            handOver.play (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100));
        done = true;
    });
    while (! done)
        takeBlock();
    editor.join();
    takeBlock();
    ASSERT_EQ ((int) received.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (received[(size_t) i], i % 128) << i;

    // The audio side lights while the display takes: each light is shown or counted.
    done = false;
    int lit = 0;
    const auto takeLights = [&] { lit += handOver.takeShownEvents().getNumEvents(); };
    std::thread audio ([&]
    {
        for (int i = 0; i < count; ++i)
            handOver.showNote (true, 1, i % 128);
        done = true;
    });
    while (! done)
        takeLights();
    audio.join();
    takeLights();
    EXPECT_EQ (lit + handOver.getDroppedShownEvents(), count);

    // A display preempted while it holds the lock may see every light of that burst
    // counted as dropped; once it lets go, the next light is shown again.
    handOver.showNote (true, 1, 60);
    EXPECT_EQ (handOver.takeShownEvents().getNumEvents(), 1);
}
