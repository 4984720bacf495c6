// Whatever rate the host runs at, A4 sounds at the same pitch as at 44.1 kHz and the
// organ's time runs with the host's clock.

#include "ProcessorSupport.h"
#include "engine/RenderedSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using rendered::strongestFrequency;

struct Take
{
    double pitch = 0.0;
    double onsetSeconds = -1.0;
    bool finite = true;
};

/** A4 on the upper manual with only the 8' drawbars out, the dry organ measured. */
Take playA4 (double hostRate, bool legacyEngine)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    constexpr int blockSize = 512;
    p.setRateAndBufferSizeDetails (hostRate, blockSize);
    p.prepareToPlay (hostRate, blockSize);

    for (int d = 1; d <= 9; ++d)
        for (const char* set : { "sld_db_up_a", "sld_db_up_b" })
            parameterOf (p, (juce::String (set) + juce::String (d)).toRawUTF8()).setValueNotifyingHost (d == 3 ? 1.0f : 0.0f);
    parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (legacyEngine ? 1.0f : 0.0f);
    parameterOf (p, "btn_TabVibratoUpper").setValueNotifyingHost (0.0f);

    const int settle = (int) (hostRate * 0.2) / blockSize;   // the engine switch fades over
    const int noteAt = ((int) (hostRate * 0.05) / blockSize) * blockSize;   // at a block's start, about 50 ms in
    const int total = (int) (hostRate * 0.8) / blockSize;
    std::vector<float> dry;
    Take take;

    for (int b = 0; b < settle + total; ++b)
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        const int blockStart = (b - settle) * blockSize;
        if (b >= settle && noteAt >= blockStart && noteAt < blockStart + blockSize)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), noteAt - blockStart);
        p.processBlock (buffer, midi);
        if (b < settle)
            continue;
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = buffer.getSample (2, i);
            take.finite = take.finite && std::isfinite (s);
            dry.push_back (s);
        }
    }

    for (size_t i = 0; i < dry.size() && take.onsetSeconds < 0.0; ++i)
        if (std::abs (dry[i]) > 1.0e-3f)
            take.onsetSeconds = (double) i / hostRate;

    // Half a second of the held note, well after its attack.
    const auto from = (size_t) (hostRate * 0.2);
    const auto to = (size_t) (hostRate * 0.7);
    take.pitch = strongestFrequency (dry, from, std::min (to, dry.size()), hostRate, 380.0, 500.0);
    return take;
}
} // namespace

TEST (HostRatePitch, EveryRatePlaysInTuneAndInTime)
{
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 50000.0, 64000.0, 88200.0,
                             96000.0, 144000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    for (const bool legacy : { false, true })
    {
        const auto reference = playA4 (44100.0, legacy);
        ASSERT_NEAR (reference.pitch, 440.0, 3.0) << (legacy ? "legacy" : "tonewheel");

        for (const double rate : rates)
        {
            SCOPED_TRACE (juce::String (legacy ? "legacy engine at " : "tonewheel engine at ") + juce::String (rate));
            const auto take = playA4 (rate, legacy);
            EXPECT_TRUE (take.finite);
            EXPECT_NEAR (take.pitch, reference.pitch, 1.0);   // 4 cents
            // The note starts where it was played, within the key's travel.
            EXPECT_NEAR (take.onsetSeconds, (double) (((int) (rate * 0.05) / 512) * 512) / rate, 0.005);
        }
    }
}
