#include "engine/effects/Equalizer.h"
#include "tests/engine/EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <string>

using namespace effects_test;

namespace
{
    // Gain in dB of a sine through the equaliser once it has settled.
    double gainDb (Equalizer& eq, double hz, double sampleRate = 44100.0)
    {
        const int settle = 8820, window = 44100;
        auto in = sine (hz, sampleRate, settle + window);
        std::vector<float> l, r;
        renderStereo (eq, in, l, r);
        EXPECT_EQ (l, r);
        return decibels (amplitudeAt (l, hz, sampleRate, settle, window) / amplitudeAt (in, hz, sampleRate, settle, window));
    }
}

TEST (Equalizer, VolumeLawSettlesOnSquaredSine)
{
    struct Case { float x; float target; };

    for (auto c : { Case { 0.0f, 0.0f }, Case { 0.5f, 0.5f }, Case { 1.0f, 1.0f }, Case { 0.25f, 0.1464466f } })
    {
        Equalizer eq (44100.0f);
        eq.setVolume (c.x);
        EXPECT_NEAR (eq.getVolumeTarget(), c.target, 1.0e-6f) << c.x;

        // The bands are flat at construction: a constant input comes out at the volume,
        // plus the smoother's steady offset of about 0.0001.
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 3000; ++i)
        {
            l = r = 1.0f;
            eq.process (l, r);
        }

        EXPECT_NEAR (l, c.target + 0.0001f, 2.0e-5f) << c.x;
        EXPECT_EQ (l, r);
    }
}

TEST (Equalizer, BandGainLaw)
{
    EXPECT_FLOAT_EQ (Equalizer::bandGainFromControl (0.5f), 0.0f);
    EXPECT_NEAR (Equalizer::bandGainFromControl (1.0f), 2.98107f, 1.0e-5f);
    EXPECT_NEAR (Equalizer::bandGainFromControl (0.0f), -0.748811f, 1.0e-6f);
}

TEST (Equalizer, ShelvesActFarFromTheirCorners)
{
    // Ranges in dB. The state-variable shelves are not brick-flat: the treble shelf
    // overshoots its setting by about 1.5 dB up high, and the middle band leaves a
    // small lift far above its frequency.
    struct Case { const char* band; float control; double hz; double lowDb; double highDb; };

    const Case cases[] = {
        { "bass",   1.0f,  20.0,     11.5,  12.5 },
        { "bass",   0.0f,  10.0,    -12.5, -11.0 },
        { "bass",   1.0f,  8000.0,   -0.5,   0.5 },
        { "treble", 1.0f,  10000.0,  11.0,  14.0 },
        { "treble", 0.0f,  10000.0, -13.5, -11.0 },
        { "treble", 1.0f,  40.0,     -0.5,   0.5 },
        { "middle", 1.0f,  40.0,     -0.5,   0.5 },
        { "middle", 1.0f,  12000.0,  -0.5,   2.0 },
    };

    for (auto& c : cases)
    {
        Equalizer eq (44100.0f);
        eq.setVolume (1.0f);
        const std::string band = c.band;

        if (band == "bass")   eq.setBass (c.control);
        if (band == "treble") eq.setTreble (c.control);
        if (band == "middle") eq.setMiddle (c.control);

        const double db = gainDb (eq, c.hz);
        EXPECT_GE (db, c.lowDb) << c.band << " " << c.control << " at " << c.hz << " Hz";
        EXPECT_LE (db, c.highDb) << c.band << " " << c.control << " at " << c.hz << " Hz";
    }
}

TEST (Equalizer, MiddleBandLiftsAroundItsFrequency)
{
    Equalizer flat (44100.0f), lifted (44100.0f);
    flat.setVolume (1.0f);
    lifted.setVolume (1.0f);
    lifted.setMiddle (1.0f);
    lifted.setMiddleFrequency (0.5f); // 7600 / 8 + 400 = 1350 Hz

    EXPECT_NEAR (gainDb (flat, 1000.0), 0.0, 0.1);
    EXPECT_GT (gainDb (lifted, 1000.0), 9.0);
}

TEST (Equalizer, MiddleFrequencyRangeAndText)
{
    struct Case { float x; float hz; const char* text; };

    for (auto c : { Case { 0.0f, 400.0f, "400 Hz" }, Case { 1.0f, 8000.0f, "8000 Hz" }, Case { 0.5f, 1350.0f, "1350 Hz" } })
    {
        Equalizer eq (44100.0f);
        eq.setMiddleFrequency (c.x);
        EXPECT_FLOAT_EQ (eq.getMiddleFrequency(), c.hz);

        char text[32] = {};
        eq.getMiddleFrequencyText (text, sizeof (text));
        EXPECT_STREQ (text, c.text);

        // Under the limit of a quarter of the sample rate the coefficient follows the
        // frequency itself.
        EXPECT_FLOAT_EQ (eq.getMiddleBand().getCoefficient(), 4.0f / 44100.0f * c.hz);
    }

    Equalizer eq (44100.0f);
    EXPECT_FLOAT_EQ (eq.getMiddleFrequency(), 1350.0f);

    char small[4] = { 'x', 'x', 'x', 'x' };
    eq.getMiddleFrequencyText (small, sizeof (small));
    EXPECT_STREQ (small, "135");
}
