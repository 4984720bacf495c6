/*
 * Drives a LegacyOrganEngine with raw MIDI note messages and per-sample rendering, then checks
 * loudness by RMS and reads envelope fields straight off the engine. Each test builds a fresh 44.1
 * kHz engine, so no state carries between cases. Where percussion is wanted, percussionOn sets its
 * parameters before any key is sent.
 */
#include "engine/LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace legacytest;

namespace
{
    // Root mean square, summed in double so long renders of small floats keep their precision;
    // 44100 samples of a constant 0.1 give 0.1.
    double rms (const std::vector<float>& x)
    {
        double sum = 0;
        for (float v : x)
            sum += (double) v * v;
        return std::sqrt (sum / (double) x.size());
    }

    // Parameter 42 takes the decay value, and parameter 40 at 1.0 must switch percussion on, as
    // the assert confirms; an ASSERT inside a void helper ends only this helper on failure, not
    // the calling test.
    void percussionOn (LegacyOrganEngine& e, float decay)
    {
        e.setParameter (42, decay);
        e.setParameter (40, 1.0f);
        ASSERT_EQ (e.percussionOn, 1);
    }
}

TEST (LegacyRender, SilentWithNoKeysAndSoundingWithOne)
{
    auto e = makeEngine();
    // The first 4410 samples are rendered and discarded, and only the next 4410 must be silent.
    render (*e, 4410);
    EXPECT_LT (rms (render (*e, 4410)), 1.0e-5);

    // 0x90 is a note-on on the first MIDI channel and 0x80 a note-off; this is key 60 at velocity
    // 100.
    send (*e, 0x90, 60, 100);
    const auto note = render (*e, 44100);
    for (float y : note)
        ASSERT_TRUE (std::isfinite (y));
    EXPECT_GT (rms (note), 0.01);

    // After the note-off, 8820 samples (0.2 s) pass before the tail must be nearly silent.
    send (*e, 0x80, 60, 0);
    render (*e, 8820);
    EXPECT_LT (rms (render (*e, 4410)), 1.0e-4);
}

TEST (LegacyRender, PercussionDecayLaws)
{
    struct Case { float decayParameter; float seconds; };
    // Decay parameter 1.0 expects a 0.2 s linear fall and 0.0 expects a 0.7 s fall.
    const Case cases[] = { { 1.0f, 0.2f }, { 0.0f, 0.7f } };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        percussionOn (*e, c.decayParameter);

        send (*e, 0x90, 60, 100);
        const int n = 4410;
        render (*e, n);
        // The envelope falls linearly from 1 by 1/(44100 x seconds) per sample: for 0.2 s, 4410
        // samples give 1 - 4410/8820 = 0.5, and for 0.7 s, 1 - 4410/30870 ≈ 0.857.
        EXPECT_NEAR (e->percussionEnvelope, 1.0f - (float) n / (44100.0f * c.seconds), 1.0e-3f) << c.seconds;

        // A second key while the first is held does not retrigger it (single trigger).
        send (*e, 0x90, 64, 100);
        // Key 64 goes down before key 60 is released, so an upper key stays held throughout and
        // the envelope cannot recharge here.
        send (*e, 0x80, 60, 0);
        render (*e, n);
        // After 8820 samples in all, the 0.2 s case is expected at 0 and the 0.7 s case at about
        // 0.714.
        EXPECT_NEAR (e->percussionEnvelope, 1.0f - (float) (2 * n) / (44100.0f * c.seconds), 2.0e-3f);

        // Held long enough, it ends at 0 and stays there.
        render (*e, (int) (44100.0f * c.seconds));
        // The envelope may end a hair below zero, but by no more than 1e-3.
        EXPECT_LE (e->percussionEnvelope, 0.0f);
        EXPECT_GT (e->percussionEnvelope, -1.0e-3f);

        // Recharged within 80 ms, and only while every upper key is up.
        send (*e, 0x80, 64, 0);
        // 0.08 x 44100 = 3528 samples plus 2 of margin; releasing key 64 leaves every upper key
        // up, which lets the envelope return to full.
        render (*e, (int) (44100.0f * 0.08f) + 2);
        EXPECT_GE (e->percussionEnvelope, 1.0f);
    }
}

TEST (LegacyRender, PercussionTakesOverTheOneFootDrawbar)
{
    // Only the upper B set's 1' drawbar drawn.
    const auto level = [] (bool withPercussion)
    {
        auto e = makeEngine();
        // Parameters 9 to 17 are the nine drawbars of that set, and only index 8 (parameter 17) is
        // pulled out.
        for (int i = 0; i < 9; ++i)
            e->setParameter (9 + i, i == 8 ? 1.0f : 0.0f);
        e->setParameter (47, 0.0f);
        if (withPercussion)
            percussionOn (*e, 1.0f);

        send (*e, 0x90, 60, 100);
        render (*e, 44100 / 2); // the fast percussion has died away
        return rms (render (*e, 4410));
    };

    EXPECT_GT (level (false), 0.005);
    // With percussion on, the 1' drawbar alone must leave the held key nearly silent once the 0.2
    // s percussion has run out.
    EXPECT_LT (level (true), 1.0e-4);
}

TEST (LegacyRender, StringBassDecay)
{
    auto e = makeEngine();
    e->setParameter (69, 1.0f);

    // 0x92 is a note-on on the third MIDI channel; key 36 drives pedal envelope 0, just as key 40
    // drives envelope 4 below.
    send (*e, 0x92, 36, 100);
    render (*e, 200);
    EXPECT_FLOAT_EQ (e->getStringBassEnvelope(), 1.0f);
    EXPECT_NEAR (e->getPedalEnvelope (0), 1.0f, 0.011f);

    // Once released, the string-bass envelope falls by 0.5 per second: one second after the
    // note-off it is at 0.5 and still audible, and after two it is exactly 0 and silent.
    send (*e, 0x82, 36, 0);
    render (*e, 44100);
    EXPECT_NEAR (e->getStringBassEnvelope(), 0.5f, 1.0e-3f);
    EXPECT_GT (rms (render (*e, 2205)), 1.0e-3);

    render (*e, 44100);
    EXPECT_EQ (e->getStringBassEnvelope(), 0.0f);
    EXPECT_LT (rms (render (*e, 2205)), 1.0e-4);

    // Pressing a pedal again starts from the top.
    send (*e, 0x92, 38, 100);
    render (*e, 10);
    EXPECT_FLOAT_EQ (e->getStringBassEnvelope(), 1.0f);
}

TEST (LegacyRender, PedalEnvelopesRiseAndFall)
{
    auto e = makeEngine();

    send (*e, 0x92, 40, 100);
    render (*e, 50);
    // The pedal envelope rises by 0.01 per sample, so 50 samples reach 0.5 and 150 are at the top.
    // After release it falls at half that rate: 0.5 lower after 100 samples, and exactly 0 after
    // 200, where it stays.
    EXPECT_NEAR (e->getPedalEnvelope (4), 0.5f, 1.0e-4f);
    render (*e, 100);
    EXPECT_NEAR (e->getPedalEnvelope (4), 1.0f, 0.0101f);

    send (*e, 0x82, 40, 0);
    render (*e, 100);
    EXPECT_NEAR (e->getPedalEnvelope (4), 0.5f, 0.011f);
    render (*e, 200);
    EXPECT_EQ (e->getPedalEnvelope (4), 0.0f);
}

TEST (LegacyRender, VolumePedalTurnsTheOrganDown)
{
    const auto level = [] (float pedal)
    {
        auto e = makeEngine();
        e->setParameter (49, pedal);
        send (*e, 0x90, 60, 100);
        send (*e, 0x90, 67, 100);
        render (*e, 22050);
        return rms (render (*e, 22050));
    };

    const double open = level (1.0f);
    const double closed = level (0.0f);
    // With the pedal closed, the organ keeps between 5 % and 20 % of the open level, so it is
    // turned down but not muted.
    EXPECT_LT (closed, 0.2 * open);
    EXPECT_GT (closed, 0.05 * open);
}
