/*
 * Tests the percussion stage alone, one sample at a time, outside the rest of the engine. Each
 * sample goes through step, which calls beginSample and then process, the order the engine uses.
 * The helpers count samples until the envelope reaches zero with keys held, and measure a sine's
 * RMS once the filters settle. The tests cover the level getters for soft, normal and off, the
 * decay times set by the switch and knobs, and recharging only while all keys are up. They also
 * cover paradise holding the envelope full, the band the filter passes, and switching off clearing
 * the filters.
 */
#include "engine/tonewheel/Percussion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float rate = 44100.0f;
constexpr double twoPi = 6.283185307179586;

/** Runs one sample the way the engine does. */
float step (Percussion& p, float input, bool keysHeld)
{
    // beginSample must come before process: after setOn (true), the envelope is back at 1 only
    // once beginSample has run.
    p.beginSample();
    return p.process (input, keysHeld);
}

/** Samples until the envelope has fallen to 0 with keys held. */
int samplesToDecay (Percussion& p)
{
    int n = 0;
    // The cap of 200000 samples (about 4.5 s) bounds the loop if the envelope never reaches zero;
    // the longest decay tested, 1.425 s, needs about 62843 samples.
    while (n < 200000)
    {
        step (p, 0.0f, true);
        ++n;
        // The check follows the step, so the count includes the sample on which the envelope
        // reaches zero.
        if (p.getEnvelope() <= 0.0f)
            break;
    }
    return n;
}

/** RMS of the output for a sine at this frequency, after the filters settle. */
float bandGain (float hz)
{
    Percussion p (rate);
    // Paradise keeps the envelope full, so the measured level shows the filters alone and not a
    // decay.
    p.setParadise (true);
    double sum = 0.0;
    // The first 4410 samples (0.1 s) are skipped as filter transients; the next 44100 (1 s) are
    // averaged.
    const int settle = 4410, count = 44100;
    for (int i = 0; i < settle + count; ++i)
    {
        const float y = step (p, (float) std::sin (twoPi * hz * i / rate), true);
        if (i >= settle)
            sum += (double) y * y;
    }
    return (float) std::sqrt (sum / count);
}
} // namespace

TEST (PercussionLevels, SoftNormalAndOffSetTheLevels)
{
    Percussion p (rate);
    EXPECT_TRUE (p.isOn());
    EXPECT_TRUE (p.isSoft());
    EXPECT_EQ (p.getHarmonicIndex(), Percussion::thirdHarmonic);
    EXPECT_FLOAT_EQ (p.getPercLevel(), 1.3f);
    EXPECT_FLOAT_EQ (p.getUpperLevel(), 1.0f) << "soft keeps the rest of the manual";

    p.setSoft (false);
    EXPECT_FLOAT_EQ (p.getPercLevel(), 2.6f);
    EXPECT_FLOAT_EQ (p.getUpperLevel(), 0.75f) << "normal drops the rest of the manual";

    // The drop-out knob sets the rest of the manual to 0.5 at 0, 0.75 at the default and 1.0 at 1.
    p.setDropOut (1.0f);
    EXPECT_FLOAT_EQ (p.getUpperLevel(), 1.0f);
    p.setDropOut (0.0f);
    EXPECT_FLOAT_EQ (p.getUpperLevel(), 0.5f);

    p.setLevel (0.0f);
    // The level knob at 0 scales by 0.2; the norm knob at 1 makes 3.9 (1.5 x 2.6), and the soft
    // knob at 0 makes 0.65 (0.5 x 1.3).
    EXPECT_FLOAT_EQ (p.getPercLevel(), 0.2f * 2.6f);
    p.setNormLevel (1.0f);
    EXPECT_FLOAT_EQ (p.getPercLevel(), 0.2f * 3.9f);
    p.setSoft (true);
    p.setSoftLevel (0.0f);
    EXPECT_FLOAT_EQ (p.getPercLevel(), 0.2f * 0.65f);

    p.setSoft (false);
    p.setOn (false);
    EXPECT_FLOAT_EQ (p.getUpperLevel(), 1.0f) << "no drop while the percussion is off";

    p.setThird (false);
    EXPECT_EQ (p.getHarmonicIndex(), Percussion::secondHarmonic);
}

TEST (PercussionLevels, NormalIsLouderThanSoft)
{
    auto peak = [] (bool soft)
    {
        Percussion p (rate);
        p.setSoft (soft);
        float m = 0.0f;
        for (int i = 0; i < 2000; ++i)
            m = std::max (m, std::fabs (step (p, (float) std::sin (twoPi * 1500.0 * i / rate), true)));
        return m;
    };

    // A ratio of 2.0 matches the default levels, 2.6 against 1.3.
    EXPECT_NEAR (peak (false) / peak (true), 2.0f, 0.01f);
}

TEST (PercussionEnvelope, DecayTimesFollowSwitchAndKnobs)
{
    struct Case { bool fast; float knob; float seconds; };
    const Case cases[] = {
        { true, 0.5f, 0.35f }, { false, 0.5f, 0.95f },
        { true, 0.0f, 0.175f }, { true, 1.0f, 0.525f },
        { false, 0.0f, 0.475f }, { false, 1.0f, 1.425f },
    };

    for (const auto& c : cases)
    {
        Percussion p (rate);
        p.setFast (c.fast);
        if (c.fast)
            p.setFastDecay (c.knob);
        else
            p.setSlowDecay (c.knob);

        // For example, the fast default of 0.35 s gives 15435 samples, allowed 0.5 % plus 2.
        const int expected = (int) std::lround (c.seconds * rate);
        EXPECT_NEAR (samplesToDecay (p), expected, expected * 0.005 + 2) << (c.fast ? "fast" : "slow") << " knob " << c.knob;
    }
}

TEST (PercussionEnvelope, SlowKnobDoesNotChangeFastDecay)
{
    Percussion p (rate);
    p.setSlowDecay (1.0f);
    // The decay rate is the envelope's fall per sample; the slow knob changes only the slow rate,
    // so the fast one stays at 0.35 s.
    EXPECT_FLOAT_EQ (p.getDecayRate(), 1.0f / (rate * 0.35f));
    p.setFast (false);
    EXPECT_FLOAT_EQ (p.getDecayRate(), 1.0f / (rate * 1.425f));
}

TEST (PercussionEnvelope, RechargesIn80MsOnlyWithAllKeysUp)
{
    Percussion p (rate);
    samplesToDecay (p);
    ASSERT_LE (p.getEnvelope(), 0.0f);

    // Held keys (legato) never recharge it.
    for (int i = 0; i < 10000; ++i)
        step (p, 0.0f, true);
    EXPECT_LE (p.getEnvelope(), 0.0f);

    int n = 0;
    while (p.getEnvelope() < 1.0f && n < 10000)
    {
        step (p, 0.0f, false);
        ++n;
    }
    // 0.08 s is 3528 samples at 44.1 kHz.
    EXPECT_NEAR (n, 0.08f * rate, 0.08f * rate * 0.005f + 2.0f);

    // A key pressed after half a recharge sounds at the cube of half the level.
    samplesToDecay (p);
    // 1764 samples is half the recharge time; the envelope then reads 0.5.
    for (int i = 0; i < (int) (0.04f * rate); ++i)
        step (p, 0.0f, false);
    EXPECT_NEAR (p.getEnvelope(), 0.5f, 0.01f);
}

TEST (PercussionEnvelope, SwitchingOnRestartsAFullEnvelope)
{
    Percussion p (rate);
    samplesToDecay (p);
    p.setOn (false);
    EXPECT_EQ (step (p, 1.0f, true), 0.0f) << "silent while off";
    p.setOn (true);
    p.beginSample();
    EXPECT_FLOAT_EQ (p.getEnvelope(), 1.0f);
}

TEST (PercussionEnvelope, ParadiseHoldsTheFullLevel)
{
    Percussion shaped (rate), paradise (rate);
    paradise.setParadise (true);

    float early = 0.0f, late = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = (float) std::sin (twoPi * 1500.0 * i / rate);
        step (shaped, x, true);
        const float y = step (paradise, x, true);
        // The early window, 10 to 100 ms, leaves out the filters' settling.
        if (i < 4410 && i > 441)
            early = std::max (early, std::fabs (y));
        if (i > 40000)
            late = std::max (late, std::fabs (y));
    }

    EXPECT_FLOAT_EQ (paradise.getEnvelope(), 1.0f);
    EXPECT_NEAR (late, early, early * 0.01f);
    EXPECT_LE (shaped.getEnvelope(), 0.0f);
}

TEST (PercussionFilter, PassesTheMiddleBand)
{
    const float low = bandGain (40.0f);
    const float mid = bandGain (1500.0f);
    const float high = bandGain (15000.0f);

    EXPECT_GT (mid, 0.4f);
    EXPECT_LT (low, mid * 0.1f);
    EXPECT_LT (high, mid * 0.5f);
}

TEST (PercussionFilter, SwitchingOffClearsTheFilters)
{
    Percussion p (rate);
    p.setParadise (true);
    for (int i = 0; i < 100; ++i)
        step (p, 1.0f, true);

    p.setOn (false);
    step (p, 0.0f, true);
    p.setOn (true);
    // An exact zero for zero input shows that switching off cleared the filters' state.
    EXPECT_EQ (step (p, 0.0f, true), 0.0f) << "no tail of the earlier input";
}
