/*
 * Checks the stereo limiter, where both channels feed one envelope of their sum that is compared
 * with a threshold chosen by a ratio index, with attack and release in milliseconds and input and
 * output gains around it. Each test builds a limiter at 44100 Hz and sets its controls. It then
 * feeds one constant to both channels until the envelope settles, and reads the output, the level
 * and the reduction meter.
 */
#include "engine/effects/Limiter.h"

#include <gtest/gtest.h>

namespace
{
    // The limiter at the controls' defaults: input 0.5, output 0.5, attack 0.5,
    // release 0.5, ratio "2:1".
    void applyDefaults (Limiter& limiter)
    {
        limiter.setInputGain (2.0f * 0.5f);
        limiter.setOutputGain (4.0f * 0.5f);
        limiter.setAttack (249.0f * 0.5f + 1.0f);
        limiter.setRelease (995.0f * 0.5f + 5.0f);
        limiter.setThreshold (Limiter::thresholdForRatio (0));
    }

    // Feeds the same constant to both channels and returns the last left output. The default
    // 200000 samples are about 4.5 s, many times the 502.5 ms default release, so the envelope has
    // settled.
    float settle (Limiter& limiter, float in, int samples = 200000)
    {
        float l = in, r = in;
        for (int i = 0; i < samples; ++i)
        {
            l = r = in;
            limiter.process (l, r);
        }
        EXPECT_EQ (l, r);
        return l;
    }
}

TEST (Limiter, DefaultsBelowAndAboveTheThreshold)
{
    Limiter limiter (44100.0f);
    applyDefaults (limiter);
    EXPECT_FLOAT_EQ (limiter.getAttackMs(), 125.5f);
    EXPECT_FLOAT_EQ (limiter.getReleaseMs(), 502.5f);

    // 0.2 per channel: the sum 0.4 against a threshold of 0.5.
    EXPECT_NEAR (settle (limiter, 0.2f), 0.4f, 1.0e-5f);
    EXPECT_NEAR (limiter.getLevel(), 0.80001f, 1.0e-4f);

    // 0.5 per channel: level 2.00001, gain 2 / 2.00001.
    EXPECT_NEAR (settle (limiter, 0.5f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (limiter.getLevel(), 2.00001f, 1.0e-4f);
}

TEST (Limiter, OutputEnvelopeHoldsAtThresholdTimesOutputGainPerRatio)
{
    struct Case { int ratio; float threshold; };

    // Every case takes the limiting branch below. The smallest sum here, 2 x 0.4 = 0.8, already
    // exceeds the largest threshold, 0.5.
    for (auto c : { Case { 0, 0.5f }, Case { 1, 0.25f }, Case { 2, 0.125f }, Case { 3, 1.0f / 12.0f }, Case { 4, 1.0f / 12.0f } })
    {
        Limiter limiter (44100.0f);
        applyDefaults (limiter);
        limiter.setThreshold (Limiter::thresholdForRatio (c.ratio));
        EXPECT_FLOAT_EQ (limiter.getThreshold(), c.threshold);

        for (float in : { 0.4f, 0.9f })
        {
            const float out = settle (limiter, in);
            // The envelope is of the sum of both channels.
            if (2.0f * in > c.threshold)
            {
                EXPECT_NEAR (2.0f * out, c.threshold * 2.0f, 1.0e-3f) << c.ratio << " " << in;
            }
        }
    }
}

TEST (Limiter, ThresholdGuardAndReduction)
{
    Limiter limiter (44100.0f);
    limiter.setThreshold (0.0f);
    EXPECT_FLOAT_EQ (limiter.getThreshold(), 1.0f);
    limiter.setThreshold (-2.0f);
    EXPECT_FLOAT_EQ (limiter.getThreshold(), 1.0f);

    // Silence: the level decays to 0.00001, the meter reads about 1.
    settle (limiter, 0.0f, 44100);
    EXPECT_NEAR (limiter.getReduction(), 0.99999f, 1.0e-5f);

    settle (limiter, 0.9f, 44100);
    const float held = limiter.getReduction();
    EXPECT_LT (held, 0.0f);
    EXPECT_EQ (limiter.getReduction(), held); // kept while not processed
}

TEST (Limiter, AttackAndReleaseTimes)
{
    // 99 % of a step is reached in the attack time; the fall takes the release time.
    Limiter limiter (44100.0f);
    limiter.setInputGain (1.0f);
    limiter.setOutputGain (1.0f);
    limiter.setThreshold (1.0f);
    limiter.setAttack (10.0f);
    limiter.setRelease (100.0f);

    // At 44100 Hz the 10 ms attack is 441 samples. After 440 samples the level is still under
    // 0.99, and two more bring it past.
    settle (limiter, 0.5f, 441 - 1);
    EXPECT_LT (limiter.getLevel(), 0.99f);
    settle (limiter, 0.5f, 2);
    EXPECT_GE (limiter.getLevel(), 0.99f);

    settle (limiter, 0.5f, 44100);
    // Subtracting the 0.00001 floor that the level decays toward in silence makes the 1 % mark
    // relative to the step itself. The 100 ms release is 4410 samples, checked from 2 short of it
    // to 2 past it.
    const float start = limiter.getLevel() - 0.00001f;
    settle (limiter, 0.0f, 4410 - 2);
    EXPECT_GT (limiter.getLevel(), 0.01f * start + 0.00001f);
    settle (limiter, 0.0f, 4);
    EXPECT_LT (limiter.getLevel(), 0.01f * start + 0.00001f);
}
