#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/MotorNoiseTables.h"
#include "tests/engine/EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace effects_test;

namespace
{
    void run (RotarySpeaker& speaker, int samples, float in = 0.0f)
    {
        for (int i = 0; i < samples; ++i)
        {
            float l = in, r = in;
            speaker.process (l, r);
        }
    }

    // Samples until the rotor's speed first reaches `hz`, or -1.
    template <typename Rotor>
    int samplesToReach (RotarySpeaker& speaker, const Rotor& rotor, float hz, int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            run (speaker, 1);
            if (rotor().getSpeed() >= hz)
                return i;
        }
        return -1;
    }

    // The controls at their defaults, as the chain would push them.
    void applyDefaultControls (RotarySpeaker& s)
    {
        const float x = 0.5f;
        const float r = (float) (4.5 * x * x * x + 0.5);
        s.setHornSlowSpeed (0.77f * (0.2f * x + 0.9f));
        s.setHornFastSpeed (6.9f * (0.2f * x + 0.9f));
        s.setDrumSlowSpeed (0.72f * (0.2f * x + 0.9f));
        s.setDrumFastSpeed (6.4f * (0.2f * x + 0.9f));
        s.setHornRampUp (r);
        s.setHornRampDown (0.8f * r);
        s.setDrumRampUp (5.0f * r);
        s.setDrumRampDown (3.5f * r);
        s.setBalance (x);
        s.setMicAngle (x);
        s.setMicDistance (x);
        s.setHornEq (x);
    }
}

TEST (RotarySpeaker, SpeedSwitchThresholds)
{
    struct Case { float x; int mode; };

    for (auto c : { Case { 0.0f, 1 }, Case { 0.2499f, 1 }, Case { 0.25f, 0 }, Case { 0.5f, 0 }, Case { 0.75f, 0 },
                    Case { 0.7501f, 2 }, Case { 1.0f, 2 } })
        EXPECT_EQ (RotarySpeaker::speedModeFromControl (c.x), c.mode) << c.x;
}

TEST (RotarySpeaker, HornAndDrumRampUpFromStandstillAtConstruction)
{
    const float sr = 44100.0f;
    RotarySpeaker speaker (sr);
    EXPECT_EQ (speaker.getSpeedMode(), 1);
    EXPECT_EQ (speaker.getHornDelayLength(), 154);
    EXPECT_EQ (speaker.getDrumDelayLength(), 127);

    speaker.setSpeed (2);

    // The horn rises by (6.9 - 0.77) / (sample rate + 1) Hz per sample: 6.9 Hz after
    // about 1.13 s; the drum (5 s ramp) reaches 6.4 Hz after about 5.63 s.
    const int hornSamples = samplesToReach (speaker, [&]() -> const RotaryRotor& { return speaker.getHornRotor(); }, 6.9f, 3 * 44100);
    EXPECT_NEAR (hornSamples / sr, 6.9 / 6.13 * (sr + 1.0) / sr, 0.001);

    RotarySpeaker other (sr);
    other.setSpeed (2);
    const int drumSamples = samplesToReach (other, [&]() -> const RotaryRotor& { return other.getDrumRotor(); }, 6.4f, 8 * 44100);
    EXPECT_NEAR (drumSamples / sr, 6.4 / 5.68 * (5.0 * sr + 1.0) / sr, 0.005);
}

TEST (RotarySpeaker, RampTimesAtTheDefaultControls)
{
    // Default controls: ramp r = 1.0625 s; from slow to fast the horn takes r, the drum
    // 5 r; from fast to slow the horn takes 0.8 r, the drum 3.5 r.
    struct Case { bool hornRotor; bool speedUp; double seconds; };

    for (auto c : { Case { true, true, 1.0625 }, Case { true, false, 0.85 }, Case { false, true, 5.3125 }, Case { false, false, 3.71875 } })
    {
        const float sr = 48000.0f;
        RotarySpeaker speaker (sr);
        applyDefaultControls (speaker);

        auto rotor = [&]() -> const RotaryRotor& { return c.hornRotor ? speaker.getHornRotor() : speaker.getDrumRotor(); };
        const float slow = c.hornRotor ? 0.77f : 0.72f, fast = c.hornRotor ? 6.9f : 6.4f;

        speaker.setSpeed (c.speedUp ? 1 : 2);
        run (speaker, (int) (sr * 20)); // settle at the starting speed
        speaker.setSpeed (c.speedUp ? 2 : 1);

        int samples = 0;
        for (; samples < (int) (sr * 10); ++samples)
        {
            run (speaker, 1);
            const float s = rotor().getSpeed();
            if (c.speedUp ? s >= fast - 0.001f : s <= slow + 0.001f)
                break;
        }

        EXPECT_NEAR (samples / sr, c.seconds, 0.01) << c.hornRotor << " " << c.speedUp;
    }
}

TEST (RotarySpeaker, SpeedChangesWaitForTheAudioThread)
{
    RotarySpeaker speaker (44100.0f);
    run (speaker, 10);
    const float before = speaker.getHornRotor().getTarget();

    speaker.setSpeed (2);
    speaker.setSpeed (7); // not a mode: ignored
    EXPECT_EQ (speaker.getSpeedMode(), 1);
    EXPECT_EQ (speaker.getHornRotor().getTarget(), before);

    run (speaker, 1);
    EXPECT_EQ (speaker.getSpeedMode(), 2);
    EXPECT_FLOAT_EQ (speaker.getHornRotor().getTarget(), 6.9f);
    EXPECT_FLOAT_EQ (speaker.getDrumRotor().getTarget(), 6.4f);

    // New rotor speeds reach the targets of the mode in force only.
    speaker.setHornSlowSpeed (0.9f);
    speaker.setHornFastSpeed (7.2f);
    run (speaker, 1);
    EXPECT_FLOAT_EQ (speaker.getHornRotor().getTarget(), 7.2f);
}

TEST (RotarySpeaker, StopWithoutFrontStopRunsDownToZero)
{
    RotarySpeaker speaker (44100.0f);
    speaker.setFrontStop (false);
    run (speaker, 44100);
    speaker.setSpeed (0);
    run (speaker, 10 * 44100);

    for (auto* rotor : { &speaker.getHornRotor(), &speaker.getDrumRotor() })
    {
        EXPECT_EQ (rotor->getTarget(), 0.0f);
        EXPECT_LE (std::abs (rotor->getSpeed()), std::max (rotor->getUpStep(), rotor->getDownStep()) * 1.01f);
        EXPECT_FALSE (rotor->hasFrontStop());
    }
}

TEST (RotarySpeaker, FrontStopHaltsTheRotorsAtTheirStopPosition)
{
    RotarySpeaker speaker (44100.0f);
    applyDefaultControls (speaker);
    speaker.setStopPosition (0.5f); // p = 0.5
    speaker.setSpeed (2);
    run (speaker, 8 * 44100);

    speaker.setSpeed (0);
    run (speaker, 30 * 44100);

    // Each rotor first slows to its slow speed and gives up its target once its phase
    // enters the window below 0.5, then runs down from the slow speed. The horn, with
    // its short ramp, comes to rest a little past the stop position; the drum's long
    // run-down carries it about half a turn further.
    for (auto* rotor : { &speaker.getHornRotor(), &speaker.getDrumRotor() })
    {
        EXPECT_EQ (rotor->getTarget(), 0.0f);
        EXPECT_LT (std::abs (rotor->getSpeed()), 0.001f);
    }

    EXPECT_GT (speaker.getHornPhase(), 0.5f - RotaryRotor::stopWindow);
    EXPECT_LT (speaker.getHornPhase(), 0.62f);

    const float resting = speaker.getHornPhase();
    run (speaker, 44100);
    EXPECT_NEAR (speaker.getHornPhase(), resting, 0.001f);

    // Moving the stop position while stopped turns both rotors there at once.
    speaker.setStopPosition (0.25f);
    run (speaker, 1);
    EXPECT_NEAR (speaker.getHornPhase(), 0.98f * 0.25f + 0.01f, 0.0001f);
    EXPECT_NEAR (speaker.getDrumPhase(), 0.98f * 0.25f + 0.01f, 0.0001f);
}

TEST (RotarySpeaker, BalanceLimits)
{
    struct Case { float x, hornGain, drumGain; };

    for (auto c : { Case { 1.0f, 0.5f, 0.0f }, Case { 0.0f, 0.0f, 0.5f }, Case { 0.5f, 0.4f, 0.4f }, Case { 0.25f, 0.2f, 0.5f } })
    {
        RotarySpeaker speaker (44100.0f);
        speaker.setBalance (c.x);
        EXPECT_FLOAT_EQ (speaker.getHornGain(), c.hornGain) << c.x;
        EXPECT_FLOAT_EQ (speaker.getDrumGain(), c.drumGain) << c.x;
    }
}

TEST (RotarySpeaker, MonoInStereoOutOnceTheHornTurns)
{
    RotarySpeaker speaker (44100.0f);
    applyDefaultControls (speaker);
    speaker.setSpeed (2);

    auto in = sine (2000.0, 44100.0, 44100, 0.5);
    std::vector<float> l, r;
    renderStereo (speaker, in, l, r);

    double difference = 0.0, level = 0.0;
    for (size_t i = 22050; i < in.size(); ++i)
    {
        difference += std::abs (l[i] - r[i]);
        level += std::abs (l[i]);
    }

    EXPECT_GT (level, 100.0);
    EXPECT_GT (difference, 0.1 * level);
}

TEST (RotarySpeaker, MemphisRemovesTheDrumModulation)
{
    // With the horn silenced (balance 0), a steady low sine comes out of a Memphis drum
    // the same whatever the drum's phase; a turning drum modulates it.
    auto render = [] (bool memphisOn, int silentLead)
    {
        RotarySpeaker speaker (44100.0f);
        applyDefaultControls (speaker);
        speaker.setBalance (0.0f);
        speaker.setMemphis (memphisOn);
        speaker.setSpeed (2);
        run (speaker, 5 * 44100 + silentLead);

        auto in = sine (100.0, 44100.0, 44100, 0.5);
        std::vector<float> l, r;
        renderStereo (speaker, in, l, r);
        return l;
    };

    auto maxDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        float m = 0.0f;
        for (size_t i = 22050; i < a.size(); ++i)
            m = std::max (m, std::abs (a[i] - b[i]));
        return m;
    };

    EXPECT_LT (maxDifference (render (true, 0), render (true, 1234)), 1.0e-4f);
    EXPECT_GT (maxDifference (render (false, 0), render (false, 1234)), 1.0e-2f);
}

TEST (RotarySpeaker, NoisesOnlyWhenTheirLevelIsUp)
{
    // Level 0: silence in gives (practically) silence out, and the wind generator stays.
    {
        RotarySpeaker speaker (44100.0f);
        speaker.setSpeed (2);
        const double windBefore = speaker.getWindNoiseState();
        float peak = 0.0f;

        for (int i = 0; i < 44100; ++i)
        {
            float l = 0.0f, r = 0.0f;
            speaker.process (l, r);
            peak = std::max (peak, std::abs (l));
        }

        EXPECT_LT (peak, 1.0e-5f);
        EXPECT_EQ (speaker.getWindNoiseState(), windBefore);
    }

    // Full noise level: the fast motor noise plays once after the switch, then stops.
    {
        RotarySpeaker speaker (44100.0f);
        speaker.setMotorNoiseLevel (0.04f);
        run (speaker, 44100); // the slow noise queued at construction plays out
        EXPECT_FALSE (speaker.isMotorNoisePlaying());

        speaker.setSpeed (2);
        float peak = 0.0f;
        int playing = 0;

        for (int i = 0; i < 44100; ++i)
        {
            float l = 0.0f, r = 0.0f;
            speaker.process (l, r);
            peak = std::max (peak, std::abs (l));
            playing += speaker.isMotorNoisePlaying() ? 1 : 0;
        }

        EXPECT_GT (peak, 0.005f);
        EXPECT_NEAR (playing, (motorNoiseFastLength - 1) * 44100 / 16000, 2);
    }

    // Wind noise grows with the horn speed above slow.
    {
        RotarySpeaker speaker (44100.0f);
        speaker.setWindNoiseLevel (0.05f);
        speaker.setSpeed (2);
        run (speaker, 2 * 44100);

        double energy = 0.0;
        for (int i = 0; i < 44100; ++i)
        {
            float l = 0.0f, r = 0.0f;
            speaker.process (l, r);
            energy += (double) l * l;
        }

        EXPECT_GT (energy, 1.0e-6);
    }
}

TEST (RotarySpeaker, MotorNoiseTablesStayInRange)
{
    for (auto [table, length] : { std::pair { motorNoiseSlowTable, motorNoiseSlowLength },
                                  std::pair { motorNoiseFastTable, motorNoiseFastLength } })
    {
        float peak = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            peak = std::max (peak, std::abs (table[i]));
            // 16-bit sample values divided by 32768.
            ASSERT_EQ (table[i] * 32768.0f, std::round (table[i] * 32768.0f)) << i;
        }

        EXPECT_GT (peak, 0.2f);
        EXPECT_LE (peak, 0.31f);
        EXPECT_EQ (table[0], 0.0f);
        EXPECT_EQ (table[length - 1], 0.0f);
    }

    EXPECT_EQ (motorNoiseSlowLength, 10475);
    EXPECT_EQ (motorNoiseFastLength, 7008);
}
