// A host that hands over a block longer than the length it prepared for: the block is
// played whole, as blocks of the prepared length would be, with the host's events at
// their own samples and each prepared length of the remote input's stream in its place.

#include "ProcessorSupport.h"
#include "engine/RenderedSignal.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "support/HangWatchdog.h"
#include "tests/miditools/RemoteInputWire.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** What one run gave: every channel, and the MIDI the processor sent out, at the
    sample of the run where it was sent. */
struct Output
{
    std::vector<float> channels[4];
    std::vector<std::pair<int, juce::MidiMessage>> midiOut;
};

struct Case
{
    int prepared, length;
};

/** A processor prepared for `prepared` samples, with a remote sender that has queued four
    messages of a prepared length each (the receiver's queue holds four), then blocks of
    `length` samples given whole, or in blocks of the prepared length. */
Output play (const Case& c, bool inPreparedBlocks)
{
    using namespace RemoteInputWire;
    Output out;
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, c.prepared);
    p.prepareToPlay (44100.0, c.prepared);
    const int port = freePort();
    p.setGlobalSetting ("RemotePort", juce::String (port));
    if (! p.setRemoteInputEnabled (true))
        return out;

    Sender sender (port);
    for (int m = 0; m < 4; ++m)
    {
        WireMessage message;
        std::vector<float> tone ((size_t) c.prepared);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.2f * std::sin (0.01f * (float) (i + (size_t) (m * c.prepared)));
        message.audio = { tone, tone };
        if (m == 2)
            message.midi = { { 0, { 0x90, 72, 100 } } };
        sender.send (frame (message.encode()));
    }
    if (! eventually ([&] { return p.remoteInput->getNumQueuedMessages() == 4; }))
        return out;

    // Controllers for the MIDI output wait for the next block.
    p.sendParameterAsCC (controlInfoTable[(size_t) findControlIndex ("sld_Volume")], 0.7f);

    // Notes struck on both sides of each prepared length's edge and at the block's last
    // sample; then ordinary blocks, so that what the long block left behind is heard.
    const int notesAt[] = { 0, c.prepared - 1, c.prepared, c.length / 2 + 3, c.length - 1 };
    const int pitches[] = { 60, 64, 67, 71, 74 };
    const int step = inPreparedBlocks ? c.prepared : c.length;
    int position = 0;
    auto run = [&] (int numSamples, int blockStart, bool withNotes)
    {
        juce::AudioBuffer<float> buffer (4, numSamples);
        juce::MidiBuffer midi;
        for (size_t n = 0; withNotes && n < std::size (notesAt); ++n)
            if (notesAt[n] >= blockStart && notesAt[n] < blockStart + numSamples)
                midi.addEvent (juce::MidiMessage::noteOn (1, pitches[n], (juce::uint8) 100), notesAt[n] - blockStart);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 4; ++ch)
            out.channels[ch].insert (out.channels[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + numSamples);
        for (const auto metadata : midi)
            out.midiOut.emplace_back (position + metadata.samplePosition, metadata.getMessage());
        position += numSamples;
    };

    for (int start = 0; start < c.length; start += step)
        run (std::min (step, c.length - start), start, true);
    for (int b = 0; b < 8; ++b)
        run (c.prepared, 0, false);
    return out;
}
} // namespace

TEST (LongBlock, ABlockLongerThanPreparedPlaysAsBlocksOfThePreparedLength)
{
    const Case cases[] = { { 512, 1024 }, { 512, 2000 }, { 64, 250 }, { 512, 16384 }, { 1, 7 } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.length) + " samples after preparing for " + juce::String (c.prepared);
        SCOPED_TRACE (what);
        const HangWatchdog watchdog (what.toRawUTF8());

        const auto whole = play (c, false);
        const auto pieces = play (c, true);
        ASSERT_FALSE (pieces.channels[0].empty()) << "the remote input's messages never arrived";
        for (int ch = 0; ch < 4; ++ch)
        {
            SCOPED_TRACE ("channel " + juce::String (ch));
            ASSERT_EQ (whole.channels[ch].size(), pieces.channels[ch].size());
            EXPECT_TRUE (whole.channels[ch] == pieces.channels[ch])
                << "largest difference " << rendered::maxDifference (whole.channels[ch], pieces.channels[ch], 0, pieces.channels[ch].size());
        }

        ASSERT_EQ (whole.midiOut.size(), pieces.midiOut.size());
        ASSERT_FALSE (pieces.midiOut.empty()) << "the controller for the MIDI output was sent";
        for (size_t i = 0; i < whole.midiOut.size(); ++i)
        {
            EXPECT_EQ (whole.midiOut[i].first, pieces.midiOut[i].first);
            EXPECT_EQ (whole.midiOut[i].second.getDescription(), pieces.midiOut[i].second.getDescription());
        }
    }
}

TEST (LongBlock, ABlockCrowdedPastAPiecesRoomPlaysEveryEventAtItsSample)
{
    // 16,000 events in a block of 4,096 samples after preparing for 512: 12,000 of them
    // within 100 samples, more than a piece of 512 can hold, and 2,000 on the block's
    // last sample, the notes of each struck and let go again and again with the last
    // ones held. Played whole, the block sounds as the same events in blocks of 512.
    constexpr int prepared = 512, length = 4096;
    const auto eventsOfBlock = [] (int blockStart, int numSamples)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 16000; ++i)
        {
            const int position = i < 12000 ? 300 + i / 120 : i < 14000 ? (i * 7) % length : length - 1;
            const int note = 36 + (i / 2) % 61;
            const bool on = i % 2 == 0 || i >= 15990;
            if (position >= blockStart && position < blockStart + numSamples)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note),
                               position - blockStart);
        }
        return midi;
    };

    std::vector<float> whole, pieces;
    for (const bool inPreparedBlocks : { false, true })
    {
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (44100.0, prepared);
        p.prepareToPlay (44100.0, prepared);
        auto& kept = inPreparedBlocks ? pieces : whole;
        const int step = inPreparedBlocks ? prepared : length;
        for (int start = 0, numSamples = step; start < length + 8 * prepared; start += numSamples)
        {
            numSamples = start < length ? step : prepared;
            juce::AudioBuffer<float> buffer (2, numSamples);
            auto midi = start < length ? eventsOfBlock (start, numSamples) : juce::MidiBuffer();
            p.processBlock (buffer, midi);
            kept.insert (kept.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        }
    }

    ASSERT_EQ (whole.size(), pieces.size());
    EXPECT_TRUE (whole == pieces) << "largest difference " << rendered::maxDifference (whole, pieces, 0, whole.size());
    EXPECT_GT (rendered::peak (whole, (size_t) length, whole.size()), 0.01f) << "the held notes do not sound";
}
