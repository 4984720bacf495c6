// A host that prepares the organ again at another rate, after blocks that ended inside a
// hold group (a VST3 host's setActive (false), setupProcessing, setActive (true)): the
// blocks that follow, of any size, stay inside the host's buffer, return, and play at
// the new rate.

#include "ProcessorSupport.h"
#include "engine/RenderedSignal.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A host's buffer of four channels (the organ and the dry organ) with guard samples on
    both sides of each channel, so that a write outside the block is seen instead of
    corrupting the heap. */
class GuardedBlock
{
public:
    explicit GuardedBlock (int numSamples)
        : storage (4, std::vector<float> ((size_t) (numSamples + 2 * guard), sentinel))
    {
        for (size_t ch = 0; ch < storage.size(); ++ch)
            channels[ch] = storage[ch].data() + guard;
        view.setDataToReferTo (channels, 4, numSamples);
    }

    juce::AudioBuffer<float>& buffer() { return view; }

    bool guardsIntact() const
    {
        for (const auto& channel : storage)
            for (size_t i = 0; i < (size_t) guard; ++i)
                if (channel[i] != sentinel || channel[channel.size() - 1 - i] != sentinel)
                    return false;
        return true;
    }

private:
    static constexpr int guard = 64;
    static constexpr float sentinel = 1234.5f;
    std::vector<std::vector<float>> storage;
    float* channels[4] {};
    juce::AudioBuffer<float> view;
};

/** Only the 8' drawbars out and no vibrato: the dry organ of one key is one clear tone. */
void registerEightFootOnly (PluginProjectAudioProcessor& p)
{
    for (int d = 1; d <= 9; ++d)
        for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
            parameterOf (p, (juce::String (set) + juce::String (d)).toRawUTF8()).setValueNotifyingHost (d == 3 ? 1.0f : 0.0f);
    parameterOf (p, "btn_TabVibratoUpper").setValueNotifyingHost (0.0f);
}

/** What the blocks after a preparation gave. */
struct Take
{
    std::vector<float> dry;
    bool guardsIntact = true;
    bool finite = true;
};

/** Prepares for blocks of blockSize at rate and plays `seconds` of A4 in such blocks,
    the note struck at the first sample. */
Take playA4 (PluginProjectAudioProcessor& p, double rate, int blockSize, double seconds)
{
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);

    Take take;
    GuardedBlock block (blockSize);
    const auto total = (size_t) (rate * seconds);
    take.dry.reserve (total + (size_t) blockSize);
    juce::MidiBuffer midi;
    while (take.dry.size() < total)
    {
        midi.clear();
        if (take.dry.empty())
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        p.processBlock (block.buffer(), midi);
        take.guardsIntact = take.guardsIntact && block.guardsIntact();
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = block.buffer().getSample (2, i);
            take.finite = take.finite && std::isfinite (s);
            take.dry.push_back (s);
        }
    }
    p.releaseResources();
    return take;
}

/** The pitch of A4 in a take, measured well after the key's contacts have closed. */
double pitchOf (const Take& take, double rate)
{
    return rendered::strongestFrequency (take.dry, (size_t) (rate * 0.1), take.dry.size(), rate, 380.0, 500.0);
}
} // namespace

TEST (RateChange, EveryBlockSizeAfterAnyRateChangePlaysAtTheNewRate)
{
    // Each pair leaves the hold group of the first rate unfinished (three blocks of 37
    // samples) before the host prepares for the second: down to a rate of the same
    // engine rate with a shorter group, down to another engine rate, and up again.
    struct Change { double from, to; };
    const Change changes[] = {
        { 384000.0, 48000.0 }, { 352800.0, 44100.0 }, { 384000.0, 96000.0 },
        { 192000.0, 48000.0 }, { 176400.0, 44100.0 }, { 384000.0, 192000.0 },
        { 96000.0, 8000.0 },   { 8000.0, 384000.0 },  { 44100.0, 352800.0 },
    };
    const int blockSizesAfter[] = { 1, 16, 37, 8192 };

    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    registerEightFootOnly (p);
    const double reference = pitchOf (playA4 (p, 44100.0, 512, 0.35), 44100.0);
    ASSERT_NEAR (reference, 440.0, 3.0);

    for (const auto& change : changes)
    {
        for (const int blockSize : blockSizesAfter)
        {
            const auto what = "blocks of " + juce::String (blockSize) + " after a change from " + juce::String (change.from)
                            + " Hz to " + juce::String (change.to) + " Hz";
            SCOPED_TRACE (what);
            const HangWatchdog watchdog (what.toRawUTF8());

            p.setRateAndBufferSizeDetails (change.from, 128);
            p.prepareToPlay (change.from, 128);
            GuardedBlock before (37);
            for (int b = 0; b < 3; ++b)
            {
                juce::MidiBuffer none;
                p.processBlock (before.buffer(), none);
            }
            ASSERT_TRUE (before.guardsIntact());
            p.releaseResources();

            const auto take = playA4 (p, change.to, blockSize, 0.35);
            ASSERT_TRUE (take.guardsIntact) << "a block wrote outside the host's buffer";
            EXPECT_TRUE (take.finite);
            EXPECT_NEAR (pitchOf (take, change.to), reference, 1.0);
        }
    }
}

TEST (RateChange, ARateTheOrganCannotPlayLeavesItSilentUntilOneItCan)
{
    // Prepared for a rate below the lowest it plays, the organ's filters and time
    // constants left their range (at 1 Hz the dry organ peaked at +38 dBFS). Played loud
    // there (every drawbar out, a wide chord), it stays silent instead; prepared at a
    // rate it plays, it plays in tune.
    for (const double rate : { 1.0, 100.0, 4000.0, 7999.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        const HangWatchdog watchdog ("a rate the organ cannot play");
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        for (int d = 1; d <= 9; ++d)
            for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
                parameterOf (p, (juce::String (set) + juce::String (d)).toRawUTF8()).setValueNotifyingHost (1.0f);

        p.setRateAndBufferSizeDetails (rate, 512);
        p.prepareToPlay (rate, 512);
        GuardedBlock block (512);
        float peak = 0.0f;
        for (int b = 0; b < 50; ++b)
        {
            juce::MidiBuffer midi;
            for (int note : { 48, 55, 60, 64, 67, 72, 76, 79 })
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            p.processBlock (block.buffer(), midi);
            for (int ch = 0; ch < 4; ++ch)
                peak = std::max (peak, block.buffer().getMagnitude (ch, 0, 512));
        }
        EXPECT_EQ (peak, 0.0f);
        EXPECT_TRUE (block.guardsIntact());

        registerEightFootOnly (p);
        const auto take = playA4 (p, 44100.0, 512, 0.35);
        EXPECT_TRUE (take.finite);
        EXPECT_NEAR (pitchOf (take, 44100.0), 440.0, 3.0);
    }
}
