/*
 * Checks KeyClick on its own, outside the engine. ClickRig drives one sample at a time:
 * renderNoise advances the chaotic value and forms the excitation from it and the wheel array,
 * then renderBursts turns that excitation into the burst outputs, so each step must run in that
 * order. Tests set knobs or gains, start bursts with noteOn, bounce, the pedal calls or
 * startPercussionClick, then count or compare the sounding samples against the current excitation.
 * Expected lengths come from the random value r (0..32767) passed in, so they are exact.
 */
#include "engine/tonewheel/KeyClick.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
constexpr float rate = 44100.0f;

/** A click source with its noise running on silent wheels. */
struct ClickRig
{
    explicit ClickRig (float sampleRate = rate) : click (sampleRate) {}

    // The defaults give full envelope, percussion on and bass decay off, the case in which every
    // burst can sound; renderNoise comes first because renderBursts scales the excitation it has
    // just produced.
    KeyClick::Bursts step (bool percussionOn = true, float envelope = 1.0f, bool bassDecayOff = true)
    {
        click.renderNoise (chaos, wheels.data());
        return click.renderBursts (percussionOn, envelope, bassDecayOff);
    }

    void run (int samples)
    {
        for (int i = 0; i < samples; ++i)
            step();
    }

    KeyClick click;
    // Seed of the chaotic noise; renderNoise updates it in place, and the bounded-noise test
    // checks it stays within 19 to 20 after every step.
    double chaos = 19.19191919191919;
    // All 92 wheels stay silent, so the excitation is the noise alone unless a test writes the
    // click wheels.
    std::array<float, 92> wheels {};
};

/** Samples for which the upper burst adds something, from now until it ends. */
int upperBurstSamples (ClickRig& rig)
{
    int sounding = 0;
    // The 5000 cap stops the count if a burst never ends; burst samples that come out exactly zero
    // are not counted.
    for (int i = 0; i < 5000 && rig.click.isUpperBurstActive(); ++i)
        if (rig.step().upper != 0.0f)
            ++sounding;
    return sounding;
}
} // namespace

TEST (KeyClickSettings, KnobsMapOntoTheirRanges)
{
    KeyClick click (rate);

    click.setLevel (0.0f);
    EXPECT_FLOAT_EQ (click.getLevel(), 0.05f) << "a click knob at zero still clicks a little";
    // The percussion click gain is the level times 0.25, so it follows setLevel without another
    // call.
    EXPECT_FLOAT_EQ (click.getPercClickGain(), 0.05f * 0.25f);
    click.setLevel (1.0f);
    EXPECT_FLOAT_EQ (click.getLevel(), 0.3f);

    // The three factors act on upper, lower and pedal: with level 0.3 and factors 1, 0.5, 0.2 the
    // upper gain is 0.075, the lower 0.0375, the pedal 0.06 and the pedal release a fifth of that,
    // 0.012.
    click.updateGains (1.0f, 0.5f, 0.2f);
    EXPECT_FLOAT_EQ (click.getUpperClickGain(), 0.3f * 0.25f);
    EXPECT_FLOAT_EQ (click.getLowerClickGain(), 0.3f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (click.getPedalClickGain(), 0.2f * 0.3f);
    EXPECT_FLOAT_EQ (click.getPedalReleaseClickGain(), 0.2f * 0.3f * 0.2f);

    click.setRelease (0.5f);
    EXPECT_FLOAT_EQ (click.getRelease(), 0.425f);
    EXPECT_FLOAT_EQ (click.releaseClickAmplitude (127), 0.425f);
    EXPECT_FLOAT_EQ (click.releaseClickAmplitude (0), 0.0f);
    // The release click scales with velocity squared: 64 gives 0.425 × (64/127)² ≈ 0.108, and
    // velocity 0 gives nothing.
    EXPECT_NEAR (click.releaseClickAmplitude (64), 0.425f * (64.0f / 127.0f) * (64.0f / 127.0f), 1e-6f);

    click.setBounce (0.5f);
    // The bounce limit is 500 samples at half the knob; the bounce tests below show knob 0 keeping
    // bursts under 50 and knob 1 under 950.
    EXPECT_FLOAT_EQ (click.getBounceLimit(), 500.0f);

    click.setLevel (std::nanf (""));
    EXPECT_FLOAT_EQ (click.getLevel(), 0.3f) << "a non-finite value is dropped";
}

TEST (KeyClickSettings, ColourSetsTheNoiseFilterAndFollowsTheRate)
{
    KeyClick click (rate);
    // Colour moves the lowpass coefficient from 0.8 to 1.2 times 0.38, and another rate scales it
    // by 44100 over that rate, so 48 kHz at full colour gives about 0.419.
    EXPECT_FLOAT_EQ (click.getNoiseCoefficient(), 1.0f * 0.38f) << "constructed at the colour of a knob at 0.5";

    click.setColour (0.0f);
    EXPECT_FLOAT_EQ (click.getNoiseCoefficient(), 0.8f * 0.38f);
    click.setColour (1.0f);
    EXPECT_FLOAT_EQ (click.getNoiseCoefficient(), 1.2f * 0.38f);

    KeyClick at48k (48000.0f);
    at48k.setColour (1.0f);
    EXPECT_NEAR (at48k.getNoiseCoefficient(), 44100.0f / 48000.0f * 1.2f * 0.38f, 1e-6f);
}

TEST (KeyClickNoise, ColourBrightensTheClick)
{
    // Mean absolute slope of the filtered noise: a brighter colour lets more of the
    // fast changes through.
    auto slope = [] (float colour)
    {
        ClickRig rig;
        rig.click.setColour (colour);
        float last = 0.0f, sum = 0.0f;
        // Colour changes the excitation, so the value read here is taken after the noise filter.
        for (int i = 0; i < 20000; ++i)
        {
            rig.step();
            sum += std::fabs (rig.click.getExcitation() - last);
            last = rig.click.getExcitation();
        }
        return sum;
    };

    // Full colour must give at least 20 % more total slope than none over the same 20000 noise
    // samples.
    EXPECT_GT (slope (1.0f), slope (0.0f) * 1.2f);
}

TEST (KeyClickNoise, ChaoticNoiseIsBoundedAndScaledByTheLevel)
{
    ClickRig rig;
    rig.click.setLevel (0.5f);
    double sum = 0.0;
    float peak = 0.0f;

    for (int i = 0; i < 44100; ++i)
    {
        rig.step();
        // Only the fractional part of the chaotic value varies; it stays in [19, 20).
        ASSERT_GE (rig.chaos, 19.0);
        ASSERT_LT (rig.chaos, 20.0);
        const float e = rig.click.getExcitation();
        // The click noise is the excitation times the level times 0.35, checked on every sample.
        ASSERT_NEAR (rig.click.getClickNoise(), e * rig.click.getLevel() * 0.35f, 1e-7f);
        sum += e;
        peak = std::max (peak, std::fabs (e));
    }

    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.1f);
    // Over one second the excitation averages near zero while its peak lies between 0.1 and 1.
    EXPECT_NEAR (sum / 44100.0, 0.0, 0.05);
}

TEST (KeyClickNoise, ClickWheelsJoinTheExcitation)
{
    ClickRig silent, withWheels;
    for (int w : KeyClick::clickWheels)
        withWheels.wheels[(size_t) w] = 0.25f;

    silent.step();
    withWheels.step();
    // Writing 0.25 to each click wheel raises the excitation by 1.5, six times 0.25, on the first
    // sample.
    EXPECT_NEAR (withWheels.click.getExcitation() - silent.click.getExcitation(), 6 * 0.25f, 1e-5f);
}

TEST (KeyClickBursts, NoteOnDrawsALengthWithoutStartingABurst)
{
    struct Case { float lengthKnob; int r; int expected; };
    // noteOn only stores a length; the values agree with 50 + 50·r/32768 samples times 0.5 plus
    // the knob, truncated: r = 16384 at knob 0.5 gives 75, r = 32767 at knob 1 gives 149.99, so
    // 149.
    const Case cases[] = {
        { 0.5f, 0, 50 }, { 0.5f, 16384, 75 }, { 0.5f, 32767, 99 },
        { 0.0f, 0, 25 }, { 1.0f, 32767, 149 },
    };

    for (const auto& c : cases)
    {
        ClickRig rig;
        rig.click.setLength (c.lengthKnob);
        rig.click.noteOn (KeyClick::upperManual, c.r);
        rig.click.noteOn (KeyClick::lowerManual, c.r);
        EXPECT_EQ (rig.click.getUpperClickLength(), c.expected);
        EXPECT_EQ (rig.click.getLowerClickLength(), c.expected);
        // No burst starts until bounce or startPercussionClick is called.
        EXPECT_FALSE (rig.click.isUpperBurstActive());
        EXPECT_FALSE (rig.click.isLowerBurstActive());
    }
}

TEST (KeyClickBursts, BounceRunsForItsDrawnLength)
{
    struct Case { int r; int expectedLength; };
    // These lengths agree with 25 + (500 − 25)·r/32768 truncated: r = 16384 gives 262.5, so 262.
    const Case cases[] = { { 0, 25 }, { 16384, 262 }, { 32767, 499 } };

    for (const auto& c : cases)
    {
        ClickRig rig;
        // Gains of 1 on both manuals make every burst sample nonzero, so the count equals the
        // length; the pedal is silenced.
        rig.click.updateGains (1.0f, 1.0f, 0.0f);
        rig.click.noteOn (KeyClick::upperManual, 0);
        // The note-on stored its own length; the bounce then replaces it.
        rig.run (100);
        rig.click.bounce (KeyClick::upperManual, c.r);

        ASSERT_TRUE (rig.click.isUpperBurstActive());
        EXPECT_EQ (rig.click.getUpperClickLength(), c.expectedLength);
        // Every sample of the burst sounds, and it stops exactly at its length.
        EXPECT_EQ (upperBurstSamples (rig), c.expectedLength);
        EXPECT_FALSE (rig.click.isUpperBurstActive());
    }
}

TEST (KeyClickBursts, BounceLimitFollowsTheKnob)
{
    struct Case { float knob; int r; int expectedLength; };
    // Knobs 0 and 1 give limits of 50 and 950, so r = 32767 yields 49 and 949; r = 0 gives the
    // 25-sample floor at any knob.
    const Case cases[] = { { 0.0f, 32767, 49 }, { 1.0f, 32767, 949 }, { 1.0f, 0, 25 } };

    for (const auto& c : cases)
    {
        ClickRig rig;
        rig.click.setBounce (c.knob);
        rig.click.bounce (KeyClick::lowerManual, c.r);
        EXPECT_TRUE (rig.click.isLowerBurstActive());
        EXPECT_FALSE (rig.click.isUpperBurstActive());
        EXPECT_EQ (rig.click.getLowerClickLength(), c.expectedLength);
    }
}

TEST (KeyClickBursts, PedalReleaseSoundsOnlyWithoutBassDecay)
{
    for (const bool bassDecayOff : { true, false })
    {
        ClickRig rig;
        // Only the pedal factor is set, so the release gain is 0.2 × level × 0.2.
        rig.click.updateGains (0.0f, 0.0f, 0.2f);
        // This starts the release burst; with bass decay on it runs out without sound.
        rig.click.pedalNoteOff();

        int sounding = 0;
        for (int i = 0; i < 400; ++i)
        {
            const auto b = rig.step (true, 1.0f, bassDecayOff);
            if (b.pedalStart != 0.0f)
            {
                ++sounding;
                // Each sounding sample is the fresh excitation times the release gain.
                EXPECT_FLOAT_EQ (b.pedalStart, rig.click.getExcitation() * rig.click.getPedalReleaseClickGain());
            }
        }

        // The release burst takes the pedal click length, and it ends within 400 samples either
        // way.
        EXPECT_EQ (sounding, bassDecayOff ? rig.click.getPedalClickLength() : 0);
        EXPECT_FALSE (rig.click.isPedalReleaseBurstActive());
    }
}

TEST (KeyClickBursts, PedalNoteOnStartsAFourMillisecondBurst)
{
    ClickRig rig;
    rig.click.updateGains (0.0f, 0.0f, 0.2f);
    rig.click.pedalNoteOn();
    // Four milliseconds at 44100 Hz is 176.4 samples, truncated to 176.
    EXPECT_EQ (rig.click.getPedalClickLength(), 176);

    int sounding = 0;
    for (int i = 0; i < 400; ++i)
    {
        const auto b = rig.step();
        if (b.pedalStart != 0.0f)
        {
            ++sounding;
            EXPECT_FLOAT_EQ (b.pedalStart, rig.click.getExcitation() * rig.click.getPedalClickGain());
        }
    }
    EXPECT_EQ (sounding, 176);

    // With no pedal drawbar the burst runs silently.
    ClickRig silentPedals;
    // A pedal factor of 0 makes the pedal gain zero, so the burst's samples are exact zeros.
    silentPedals.click.updateGains (1.0f, 1.0f, 0.0f);
    silentPedals.click.pedalNoteOn();
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ (silentPedals.step().pedalStart, 0.0f);
}

TEST (KeyClickBursts, PercussionClickFollowsEnvelopeAndPercussionSwitch)
{
    ClickRig rig;
    rig.click.setLength (0.5f);
    // With r = 0 and knob 0.5 the percussion click takes 50 samples, stored as the upper length.
    rig.click.startPercussionClick (0);
    EXPECT_EQ (rig.click.getUpperClickLength(), 50);

    for (int i = 0; i < 20; ++i)
    {
        const auto b = rig.step (true, 0.5f);
        // The envelope argument, 0.5 here, scales the click on top of the excitation and the
        // percussion gain.
        EXPECT_FLOAT_EQ (b.percussionStart, rig.click.getExcitation() * 0.5f * rig.click.getPercClickGain());
        EXPECT_NE (b.percussionStart, 0.0f);
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (rig.step (false, 1.0f).percussionStart, 0.0f) << "silent while the percussion is off";

    // With percussion off the burst keeps counting down in silence: after 20 + 20 + 20 = 60
    // samples it has passed its 50.
    rig.run (20);
    EXPECT_FALSE (rig.click.isPercussionBurstActive()) << "ends after 50 samples";
}
