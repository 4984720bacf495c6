/*
 * Tests SpringReverb through its per-sample process. They check comb sizes derived from the sample
 * rate and combSeconds, settings reaching the combs one sample later, a pass-through at level 0,
 * the same wet signal on both channels with its peak held at 2, and that reset clears the ringing.
 */
#include "engine/effects/SpringReverb.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SpringReverb, CombSizesAt44100)
{
    SpringReverb spring (44100.0f);

    // Capacity is (int)(rate · 2 · seconds) and length is half of it, truncated. Example: 5997 ·
    // 0.5 = 2998.5 gives 2998.
    EXPECT_EQ (spring.getComb (0).getCapacity(), 88);
    EXPECT_EQ (spring.getComb (0).getLength(), 44);
    EXPECT_EQ (spring.getComb (15).getCapacity(), 5997);
    EXPECT_EQ (spring.getComb (15).getLength(), 2998);

    for (int i = 0; i < SpringReverb::numCombs; ++i)
    {
        const int capacity = (int) (44100.0f * 2.0f * SpringReverb::combSeconds()[(size_t) i]);
        EXPECT_EQ (spring.getComb (i).getCapacity(), capacity) << i;
        EXPECT_EQ (spring.getComb (i).getLength(), (int) ((float) capacity * 0.5f)) << i;
        // From comb 12 on, the feedback is 0.94² = 0.8836.
        EXPECT_FLOAT_EQ (spring.getComb (i).getFeedback(), i < 12 ? 0.94f : 0.8836f) << i;
        EXPECT_FLOAT_EQ (spring.getComb (i).getDamp(), 0.6f) << i;
    }
}

TEST (SpringReverb, SettingsReachTheCombsAtTheNextSample)
{
    SpringReverb spring (48000.0f);
    spring.setDecay (1.0f);
    spring.setDamp (1.0f);
    spring.setLevel (1.0f);
    // The level is stored scaled: a setting of 1 reads back as 0.025.
    EXPECT_FLOAT_EQ (spring.getLevel(), 0.025f);

    float l = 0.0f, r = 0.0f;
    // The combs are read only after this one sample, because the new decay and damp are expected
    // to reach them here.
    spring.process (l, r);

    EXPECT_FLOAT_EQ (spring.getComb (0).getFeedback(), 0.98f);
    EXPECT_FLOAT_EQ (spring.getComb (12).getFeedback(), 0.98f * 0.94f);
    EXPECT_FLOAT_EQ (spring.getComb (7).getDamp(), 0.7f);
}

TEST (SpringReverb, LevelZeroGivesTheInputBack)
{
    SpringReverb spring (44100.0f);
    spring.setLevel (0.0f);

    for (int i = 0; i < 20000; ++i)
    {
        const float in = 0.7f * std::sin (0.05f * (float) i);
        float l = in, r = -in;
        spring.process (l, r);
        // Only the filters' denormal guard circulates: far below a 16-bit step.
        ASSERT_NEAR (l, in, 1.0e-6f);
        ASSERT_NEAR (r, -in, 1.0e-6f);
    }
}

TEST (SpringReverb, SameReverbOnBothChannelsAndClippedAtTwo)
{
    SpringReverb spring (44100.0f);
    spring.setLevel (1.0f);
    spring.setDecay (1.0f);

    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        // An input of 40 for the first 4410 samples drives the wet part well past the clip. l - in
        // measures only that wet part.
        const float in = i < 4410 ? 40.0f * std::sin (0.3f * (float) i) : 0.0f;
        float l = in, r = in;
        spring.process (l, r);
        ASSERT_EQ (l, r);
        peak = std::max (peak, std::abs (l - in));
    }

    EXPECT_LE (peak, 2.0f + 1.0e-4f);
    EXPECT_GT (peak, 1.0f); // it did reach the clip
}

TEST (SpringReverb, AfterResetOnlyNewInputCounts)
{
    SpringReverb fresh (44100.0f), used (44100.0f);
    for (auto* s : { &fresh, &used })
        s->setLevel (1.0f);

    for (int i = 0; i < 10000; ++i)
    {
        float l = std::sin (0.1f * (float) i), r = l;
        used.process (l, r);
    }

    used.reset();

    // The comb positions stay where they were, so the outputs need not match sample for
    // sample; but silence in gives (practically) silence out at once, and an impulse
    // rings as long.
    double freshEnergy = 0.0, usedEnergy = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        float a = i == 100 ? 1.0f : 0.0f, b = a;
        float c = a, d = a;
        fresh.process (a, b);
        used.process (c, d);

        if (i < 100)
        {
            // With silence going in after the reset, the first 100 samples must already be
            // practically silent.
            ASSERT_LT (std::abs (c), 1.0e-6f) << i;
        }

        freshEnergy += (double) a * a;
        usedEnergy += (double) c * c;
    }

    EXPECT_GT (usedEnergy, 1.0);
    // After reset, the impulse energy must be within 30 % of the fresh reverb's.
    EXPECT_NEAR (usedEnergy / freshEnergy, 1.0, 0.3);
}
