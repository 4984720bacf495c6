/*
 * Checks the ring modulator, which multiplies both channels by one gain driven by a triangle at
 * the rate control times 800 Hz, with depth setting how far the gain swings from 1. The tests
 * count the triangle's periods, measure the sidebands on a sine, and check the settings under
 * which the output equals the input.
 */
#include "engine/effects/RingModulator.h"
#include "tests/engine/EffectsTestSignals.h"

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
    // Triangle periods counted from a constant input at depth 1: the gain 1 - t crosses
    // 0.5 twice per period.
    int crossingsInOneSecond (float rate, float sampleRate)
    {
        RingModulator ring (sampleRate);
        ring.setDepth (1.0f);
        ring.setRate (rate);

        int crossings = 0;
        float previous = 0.0f;

        for (int i = 0; i < (int) sampleRate; ++i)
        {
            float l = 1.0f, r = 1.0f;
            ring.process (l, r);
            EXPECT_EQ (l, r);

            // A change of sign in the distance from 0.5 between neighbouring samples counts as one
            // crossing. There are two per period, so 80 Hz gives about 160 in one second.
            if (i > 0 && (previous - 0.5f) * (l - 0.5f) < 0.0f)
                ++crossings;

            previous = l;
        }

        return crossings;
    }
}

TEST (RingModulator, TriangleRunsAtRateTimes800Hz)
{
    struct Case { float rate; float sampleRate; int hz; };

    for (auto c : { Case { 0.1f, 44100.0f, 80 }, Case { 0.1f, 48000.0f, 80 }, Case { 5.0f, 44100.0f, 4000 },
                    Case { 4.0f, 48000.0f, 3200 } })
        EXPECT_NEAR (crossingsInOneSecond (c.rate, c.sampleRate), 2 * c.hz, 2) << c.rate << " at " << c.sampleRate;

    RingModulator ring (44100.0f);
    EXPECT_FLOAT_EQ (ring.getRate(), 5.0f);
    // The phase advances in periods per sample: rate 5 is 4000 Hz, so the phase grows by 4000 /
    // 44100 each sample.
    EXPECT_FLOAT_EQ (ring.getPhaseIncrement(), 4000.0f / 44100.0f);
}

TEST (RingModulator, FullDepthLeavesOnlySidebands)
{
    const double sr = 48000.0;
    RingModulator ring ((float) sr);
    ring.setRate (0.5f);  // 400 Hz
    ring.setDepth (2.0f); // gain swings between 1 and -1

    auto in = sine (1000.0, sr, 48000);
    std::vector<float> l, r;
    renderStereo (ring, in, l, r);

    // The triangle's fundamental has amplitude 8 / pi^2; each sideband carries half.
    const double sideband = 4.0 / (3.14159265 * 3.14159265);
    EXPECT_LT (amplitudeAt (l, 1000.0, sr, 0, 48000), 0.03); // from 1.0 at depth 0
    EXPECT_NEAR (amplitudeAt (l, 600.0, sr, 0, 48000), sideband, 0.02);
    EXPECT_NEAR (amplitudeAt (l, 1400.0, sr, 0, 48000), sideband, 0.02);
    // 2200 Hz is 1000 plus 1200, the triangle's third harmonic at three times 400 Hz, whose
    // amplitude is a ninth of the fundamental's.
    EXPECT_NEAR (amplitudeAt (l, 2200.0, sr, 0, 48000), sideband / 9.0, 0.01); // third harmonic of the triangle
    EXPECT_EQ (l, r);
}

TEST (RingModulator, TransparentCases)
{
    auto in = sine (440.0, 44100.0, 4410);

    {
        RingModulator ring (44100.0f);
        ring.setDepth (0.0f);
        std::vector<float> l, r;
        renderStereo (ring, in, l, r);
        EXPECT_EQ (l, in);
        EXPECT_EQ (r, in);
        EXPECT_GT (ring.getModulationValue(), 0.0f); // it runs, it just does not act
    }

    {
        RingModulator ring (44100.0f);
        ring.setDepth (2.0f);
        ring.setRate (0.001f);
        std::vector<float> l, r;
        renderStereo (ring, in, l, r);
        EXPECT_EQ (l, in);
        // At rate 0.001 (0.8 Hz), the modulation value still reads exactly 0 after 4410 samples
        // and the output equals the input, so even depth 2 leaves the gain at 1 there.
        EXPECT_EQ (ring.getModulationValue(), 0.0f);
    }
}
