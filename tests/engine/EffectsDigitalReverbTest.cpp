#include "engine/effects/DigitalReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Index of the first left output above the threshold after an impulse at 0, with
    // the dry signal taken out.
    int wetOnset (DigitalReverb& reverb, int maxLength, float threshold = 1.0e-3f)
    {
        for (int i = 0; i < maxLength; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            float l = in, r = in;
            reverb.process (l, r);

            if (std::abs (l - in) > threshold)
                return i;
        }

        return -1;
    }
}

TEST (DigitalReverb, SizesAt44100)
{
    DigitalReverb reverb (44100.0f);

    const int diffusers[] = { 207, 299, 445, 599 };
    const int loops[] = { 4789, 3960, 5349, 5979 };
    const int maxima[4][2] = { { 5460, 7653 }, { 6306, 5861 }, { 6908, 8656 }, { 5561, 6033 } };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (reverb.getDiffuserLength (i), diffusers[i]) << i;
        EXPECT_EQ (reverb.getLoopDelayLength (i), loops[i]) << i;

        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ (reverb.getLoopAllpassMaximum (i, k), maxima[i][k]) << i << "/" << k;
            // Room size 0.5 at construction: 0.92 x 0.25 + 0.08 = 0.31 of each maximum.
            EXPECT_EQ (reverb.getLoopAllpassLength (i, k), (int) ((float) maxima[i][k] * 0.31f)) << i << "/" << k;
        }
    }

    EXPECT_EQ (reverb.getMaxPreDelayLength(), 11025);
    EXPECT_EQ (reverb.getPreDelayLength(), (int) (11025.0f * (0.99f * 0.04f + 0.01f)));
}

TEST (DigitalReverb, PreDelayLengthsAndTheWetOnset)
{
    struct Case { float x; int length; };

    // The line delays by its length minus one; the input low-pass adds one sample.
    for (auto c : { Case { 0.0f, 110 }, Case { 1.0f, 11025 }, Case { 0.5f, (int) (11025.0f * (0.99f * 0.25f + 0.01f)) } })
    {
        DigitalReverb reverb (44100.0f);
        reverb.setLevel (1.0f);
        reverb.setPreDelay (c.x);
        reverb.reset();
        EXPECT_EQ (reverb.getPreDelayLength(), c.length) << c.x;
        EXPECT_EQ (wetOnset (reverb, 20000), c.length) << c.x;
    }
}

TEST (DigitalReverb, LengthChangesTakeEffectAtTheNextSample)
{
    DigitalReverb reverb (44100.0f);
    reverb.setPreDelay (1.0f);
    reverb.setRoomSize (1.0f);

    // Posted, not yet applied: the audio thread picks them up at its next sample.
    EXPECT_NE (reverb.getPreDelayLength(), 11025);
    EXPECT_EQ (reverb.getLoopAllpassLength (0, 0), (int) (5460.0f * 0.31f));

    float l = 0.5f, r = 0.5f;
    reverb.process (l, r);
    EXPECT_EQ (reverb.getPreDelayLength(), 11025);
    EXPECT_EQ (reverb.getLoopAllpassLength (0, 0), 5460);
    EXPECT_EQ (reverb.getLoopAllpassLength (3, 1), 6033);

    // The smallest room: 0.08 of each maximum.
    reverb.setRoomSize (0.0f);
    reverb.process (l, r);
    EXPECT_EQ (reverb.getLoopAllpassLength (2, 1), (int) (8656.0f * 0.08f));

    // Out-of-range and non-finite requests stay inside the buffers.
    reverb.setPreDelay (7.0f);
    reverb.setRoomSize (-3.0f);
    reverb.setPreDelay (std::nanf (""));
    reverb.process (l, r);
    EXPECT_EQ (reverb.getPreDelayLength(), 11025);
    EXPECT_EQ (reverb.getLoopAllpassLength (2, 1), (int) (8656.0f * 0.08f));
}

TEST (DigitalReverb, LevelZeroPassesThePairWhileTheLoopRuns)
{
    DigitalReverb reverb (44100.0f);
    reverb.setLevel (0.0f);

    for (int i = 0; i < 20000; ++i)
    {
        const float inL = std::sin (0.02f * (float) i), inR = -inL * 0.3f;
        float l = inL, r = inR;
        reverb.process (l, r);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
    }

    // The loop kept running: with the level back up, the tail is heard at once.
    reverb.setLevel (1.0f);
    float l = 0.0f, r = 0.0f;
    reverb.process (l, r);
    EXPECT_GT (std::abs (l), 1.0e-3f);
}

TEST (DigitalReverb, StereoTailAndResetToSilence)
{
    DigitalReverb reverb (44100.0f);
    reverb.setLevel (1.0f);
    reverb.setDecay (0.62f + 0.3f);

    double energyL = 0.0, difference = 0.0;
    for (int i = 0; i < 44100; ++i)
    {
        float l = i < 100 ? 0.5f : 0.0f, r = l;
        reverb.process (l, r);
        if (i > 20000)
        {
            energyL += (double) l * l;
            difference += std::abs ((double) l - r);
        }
    }

    EXPECT_GT (energyL, 1.0e-6);    // a long tail
    EXPECT_GT (difference, 1.0e-3); // from two different branches

    // After reset only the denormal guard remains: far below anything audible.
    reverb.reset();
    for (int i = 0; i < 44100; ++i)
    {
        float l = 0.0f, r = 0.0f;
        reverb.process (l, r);
        ASSERT_LT (std::abs (l), 1.0e-6f) << i;
        ASSERT_LT (std::abs (r), 1.0e-6f) << i;
    }
}

TEST (DigitalReverb, RunsAt48000)
{
    DigitalReverb reverb (48000.0f);
    EXPECT_EQ (reverb.getMaxPreDelayLength(), 12000);
    EXPECT_EQ (reverb.getDiffuserLength (0), (int) (48000.0f * 0.0047f));
    reverb.setPreDelay (0.0f);
    reverb.setLevel (1.0f);
    reverb.reset();
    EXPECT_EQ (wetOnset (reverb, 20000), 120);
}

TEST (DigitalReverb, WetSignalScalesWithTheLevel)
{
    // The chain passes the control value squared: x = 0.5 gives a quarter of the wet
    // signal of x = 1, and the construction level 0.0625 is that of x = 0.25.
    auto wetPeak = [] (float level)
    {
        DigitalReverb reverb (44100.0f);
        reverb.setLevel (level);
        float peak = 0.0f;

        for (int i = 0; i < 44100; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            float l = in, r = in;
            reverb.process (l, r);
            peak = std::max (peak, std::abs (l - in));
        }

        return peak;
    };

    const float full = wetPeak (1.0f);
    EXPECT_GT (full, 0.01f);
    EXPECT_NEAR (wetPeak (0.5f * 0.5f) / full, 0.25f, 1.0e-4f);
    EXPECT_NEAR (wetPeak (0.0625f) / full, 0.0625f, 1.0e-4f);
}

TEST (DigitalReverb, ModulationTableIsNeverReadPastItsEnd)
{
    using Oscillator = DigitalReverb::ModulationOscillator;
    const Oscillator osc (44100.0f, 0.0035f, 1.3f);
    const float pi = 3.14159265358979f;

    // Half a sine period: 0.5 at both ends, 0.5 + depth in the middle.
    EXPECT_FLOAT_EQ (osc.read (0.0f), 0.5f);
    EXPECT_NEAR (osc.read (pi / 2.0f), 0.5035f, 1.0e-6f);

    // The phase may land exactly on pi (it wraps only above it): the last entry
    // interpolates toward the guard entry, which repeats the first.
    EXPECT_NEAR (osc.read (pi), 0.5f, 1.0e-6f);
    EXPECT_NEAR (osc.read (std::nextafter (pi, 4.0f)), 0.5f, 1.0e-6f);

    // Stepping for many periods keeps every value inside the table's range.
    Oscillator running (44100.0f, 0.003f, 1.8f);
    for (int i = 0; i < 200000; ++i)
    {
        const float v = running.step();
        ASSERT_GE (v, 0.5f - 1.0e-6f);
        ASSERT_LE (v, 0.503f + 1.0e-6f);
    }
}
