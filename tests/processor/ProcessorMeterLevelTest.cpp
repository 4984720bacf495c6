// The output meters' levels, published once per block, are those of the peak follower
// taking the block's output sample by sample, to the bit: for stereo and for a single
// channel (the missing one counts as silence), through chords, their release and
// silence, in blocks of several sizes.

#include "ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (ProcessorMeterLevel, LevelsAreThoseOfTheFollowerSampleBySample)
{
    CleanSettingsFolder clean;

    for (int channels : { 2, 1 })
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        PeakFollower expectedLeft, expectedRight;
        expectedLeft.prepare (44100.0f);
        expectedRight.prepare (44100.0f);

        const int sizes[] = { 64, 512, 7, 128, 1 };
        for (int b = 0; b < 400; ++b)
        {
            const int n = sizes[b % 5];
            juce::AudioBuffer<float> block (channels, n);
            block.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note : { 48, 60, 64, 67, 72 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (b == 200)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            p.processBlock (block, midi);

            for (int i = 0; i < n; ++i)
            {
                expectedLeft.process (block.getSample (0, i));
                expectedRight.process (channels > 1 ? block.getSample (1, i) : 0.0f);
            }
            const float left = p.meterLevelLeft.load(), right = p.meterLevelRight.load();
            ASSERT_EQ (std::memcmp (&left, &expectedLeft.level, sizeof left), 0) << channels << " channels, block " << b;
            ASSERT_EQ (std::memcmp (&right, &expectedRight.level, sizeof right), 0) << channels << " channels, block " << b;
        }
        EXPECT_GT (expectedLeft.level, 0.0f) << "the meter saw the chord and its tail";
    }
}
