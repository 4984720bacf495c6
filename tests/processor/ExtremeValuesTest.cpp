// Values a host's automation or a remote peer can deliver at the edges of their ranges
// must never blow the output up or leave it NaN for the rest of the session.

#include "ProcessorSupport.h"
#include "tests/miditools/RemoteInputWire.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// finite becomes false after any non-finite sample. Each peak is the largest absolute sample seen.
struct Levels
{
    bool finite = true;
    float mainPeak = 0.0f, dryPeak = 0.0f;
};

/** Renders blocks of four channels (main and dry) and measures them. */
Levels renderBlocks (PluginProjectAudioProcessor& p, int blocks, juce::MidiBuffer first = {})
{
    Levels levels;
    for (int b = 0; b < blocks; ++b)
    {
        // Channels 0 and 1 are the main output and channels 2 and 3 the dry output. Each block is
        // 256 samples.
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        // Events go only into the first block, so one note-on or note-off is followed by blocks
        // with no input.
        if (b == 0)
            midi = first;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const float s = buffer.getSample (ch, i);
                // This is an AND, so a single NaN or infinity anywhere keeps finite false for the
                // whole run.
                levels.finite = levels.finite && std::isfinite (s);
                auto& peak = ch < 2 ? levels.mainPeak : levels.dryPeak;
                peak = std::max (peak, std::abs (s));
            }
    }
    return levels;
}

// The event sits at sample 0, so it acts at the very start of the block.
juce::MidiBuffer oneEvent (const juce::MidiMessage& m)
{
    juce::MidiBuffer midi;
    midi.addEvent (m, 0);
    return midi;
}

} // namespace

TEST (ExtremeValues, TinyBassDecaysReleaseThePedalCleanlyInBothEngines)
{
    // The values range from tiny through a denormal up to 0.0049, to check that the release stays
    // bounded at these extremes.
    const float decays[] = { 1.0e-7f, 1.0e-12f, 1.0e-30f, 1.0e-40f /* denormal */, 0.001f, 0.0049f };

    // false selects the tonewheel engine and true the legacy one, through btn_OrganVersion1.
    for (const bool legacy : { false, true })
    {
        for (const float decay : decays)
        {
            SCOPED_TRACE (juce::String (legacy ? "legacy engine, " : "tonewheel engine, ") + juce::String (decay));
            CleanSettingsFolder clean;
            PluginProjectAudioProcessor p;
            // The rate and block size are set before prepareToPlay, matching the 256-sample blocks
            // that renderBlocks sends.
            p.setRateAndBufferSizeDetails (44100.0, 256);
            p.prepareToPlay (44100.0, 256);
            parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (legacy ? 1.0f : 0.0f);
            renderBlocks (p, 20);   // the engine switch fades over
            parameterOf (p, "sld_BassDecay").setValueNotifyingHost (decay);

            // A note on channel 3 is expected to reach the dry outputs, which is why the check
            // below uses dryPeak.
            auto held = renderBlocks (p, 40, oneEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 110)));
            auto released = renderBlocks (p, 80, oneEvent (juce::MidiMessage::noteOff (3, 36)));
            EXPECT_TRUE (held.finite && released.finite);
            EXPECT_GT (held.dryPeak, 0.001f) << "the pedal sounds";
            // The release may exceed the held note by only 50 % plus 0.01. A held peak of 0.2
            // allows at most 0.31.
            EXPECT_LE (released.dryPeak, held.dryPeak * 1.5f + 0.01f) << "the release is no louder than the note";
            EXPECT_LE (released.mainPeak, 1.0f);

            // And the organ plays on afterwards.
            auto after = renderBlocks (p, 40, oneEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
            EXPECT_TRUE (after.finite);
            EXPECT_GT (after.mainPeak, 0.01f);
        }
    }
}

TEST (ExtremeValues, RemoteSamplesOfAnySizeLeaveTheOutputFinite)
{
    using namespace RemoteInputWire;
    // The values reach up to float's limits, with -3.4e38 near the most negative float, to see
    // whether huge remote samples leak into the effect state.
    const float samples[] = { 1.7e38f, -3.4e38f, 1.0e30f, 1000.0f, -0.5f };

    for (const float value : samples)
    {
        SCOPED_TRACE (value);
        CleanSettingsFolder clean;
        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (44100.0, 256);
        p.prepareToPlay (44100.0, 256);
        // Drive is set to zero before the remote samples arrive.
        parameterOf (p, "sld_Drive").setValueNotifyingHost (0.0f);
        const int port = freePort();
        p.setGlobalSetting ("RemotePort", juce::String (port));
        ASSERT_TRUE (p.setRemoteInputEnabled (true));

        Sender sender (port);
        ASSERT_TRUE (sender.connected);
        WireMessage message;
        // Two channels of 256 samples, every sample equal to value.
        message.audio = { std::vector<float> (256, value), std::vector<float> (256, value) };
        ASSERT_TRUE (sender.send (frame (message.encode())));

        // Blocks run until the samples have arrived and were played.
        bool arrived = false;
        Levels during;
        // A 20-second deadline, so a lost connection fails the test instead of hanging it.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
        while (! arrived && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            auto l = renderBlocks (p, 1);
            during.finite = during.finite && l.finite;
            during.mainPeak = std::max (during.mainPeak, l.mainPeak);
            // Arrival is taken from the input level meter, not from the output.
            arrived = std::abs (p.remoteInputLevel.load()) > 0.5f;
            if (! arrived)
                juce::Thread::sleep (5);
        }
        ASSERT_TRUE (arrived);
        EXPECT_TRUE (std::isfinite (p.remoteInputLevel.load()));
        // The level meter must stay within twice maxRemoteInputSample, even for samples near
        // float's maximum.
        EXPECT_LE (std::abs (p.remoteInputLevel.load()), 2.0f * PluginProjectAudioProcessor::maxRemoteInputSample);

        // The effects' memories hold nothing non-finite: the organ plays on, in range.
        auto after = renderBlocks (p, 80, oneEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
        EXPECT_TRUE (during.finite && after.finite);
        EXPECT_LE (after.mainPeak, 1.0f);
        EXPECT_GT (after.mainPeak, 0.01f);
        // Remote input is switched off again before the processor is destroyed, at the end of each
        // pass.
        p.setRemoteInputEnabled (false);
    }
}
