// What the standalone program's MIDI devices send reaches the player through a gate: a
// message too long for a block's MIDI buffer is dropped and counted, and everything
// around it arrives in order, in the block the collector hands the processor.

#include "core/MidiEventSize.h"
#include "standalone/StandalonePluginHolder.h"
#include "support/HangWatchdog.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a system-exclusive message of exactly totalBytes bytes: 0xF0 first, 0xF7 last and 0x11
// between, so 5 bytes give F0 11 11 11 F7.
juce::MidiMessage systemExclusive (int totalBytes)
{
    std::vector<juce::uint8> bytes ((size_t) totalBytes, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return juce::MidiMessage (bytes.data(), totalBytes, 0.0);
}
} // namespace

TEST (StandaloneMidiInput, AMessageTooLongForABlockIsDroppedAndTheNotesAroundItArrive)
{
    ignoreXErrors();
    const auto folder = juce::File::createTempFile ("standalone-midi-input");
    ASSERT_TRUE (folder.createDirectory());
    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings (folder.getChildFile ("ZW6-II.settings"), options);
    QvoStandalone::StandalonePluginHolder holder (&settings, false);

    struct Case { int messageBytes; bool arrives; };
    // Each case gives a message size and whether the block is to hold it; the refused sizes must
    // each add one to the gate's dropped count.
    const Case cases[] { { largestMidiEventBytes, true }, { 65530, false }, { 65533, false }, { 70000, false } };

    auto& gate = holder.getMidiInputGate();
    auto& collector = holder.getPlayer().getMidiMessageCollector();
    // The collector is reset with a sample rate before any message is added to it.
    collector.reset (44100.0);
    // The gate's count runs across every case, so each case checks only its increase over the
    // previous total.
    int droppedBefore = gate.getDroppedEvents();

    for (const auto& c : cases)
    {
        // The collector's clock is in seconds. The three messages share one stamp, so all of them
        // belong to the next block and keep the order they were sent in.
        const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        auto first = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        auto large = systemExclusive (c.messageBytes);
        auto last = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
        first.setTimeStamp (now);
        large.setTimeStamp (now);
        last.setTimeStamp (now);

        juce::MidiBuffer block;
        {
            const HangWatchdog watchdog ("the player's collector taking a large system-exclusive message");
            gate.handleIncomingMidiMessage (nullptr, first);
            gate.handleIncomingMidiMessage (nullptr, large);
            gate.handleIncomingMidiMessage (nullptr, last);
            collector.removeNextBlockOfMessages (block, 512);

            std::vector<int> sizes;
            for (const auto metadata : block)
                sizes.push_back (metadata.numBytes);

            // A note-on is 3 bytes: a refused message leaves its two neighbours side by side, and
            // a message that arrives sits between them at its full size.
            const std::vector<int> expected = c.arrives ? std::vector<int> { 3, c.messageBytes, 3 } : std::vector<int> { 3, 3 };
            EXPECT_EQ (sizes, expected) << c.messageBytes << " bytes";
        }
        EXPECT_EQ (gate.getDroppedEvents() - droppedBefore, c.arrives ? 0 : 1) << c.messageBytes << " bytes";
        droppedBefore = gate.getDroppedEvents();
    }

    folder.deleteRecursively();
}
