/*
 * Tests ShelvingEq's settled gain, the glide of its gain, how far bass and treble lift each end of
 * the spectrum, its coefficients at two sample rates, and whether processBlock matches process bit
 * for bit. Each test builds a fresh filter, sets the bass, treble and gain targets, and feeds it
 * samples. The smoothers start away from their targets, so a test runs thousands of samples before
 * it reads a settled value.
 */
#include "engine/effects/ShelvingEq.h"
#include "tests/engine/EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace effects_test;

TEST (ShelvingEq, FlatTargetsSettleToAPlainGain)
{
    ShelvingEq eq (44100.0f);
    eq.setBass (0.0f);
    eq.setTreble (0.0f);
    eq.setGain (1.0f);

    float y = 0.0f;
    // 5000 samples let all three smoothers settle, so y shows only their small steady offsets.
    for (int i = 0; i < 5000; ++i)
        y = eq.process (1.0f);

    // The smoothers' offsets: gain 1.000098, bass 0.000099.
    EXPECT_NEAR (y, 1.0002f, 3.0e-5f);
}

TEST (ShelvingEq, VolumeTabGlidesAtOnePercentPerSample)
{
    ShelvingEq eq (44100.0f);
    eq.setBass (0.0f);
    eq.setTreble (0.0f);
    eq.setGain (1.0f);

    for (int i = 0; i < 5000; ++i)
        eq.process (1.0f);

    eq.setGain (0.4f);
    // This is the first sample after the target changes, so the loop below starts at 1 and y ends
    // up as the 100th sample.
    const float start = eq.process (1.0f);
    float y = start;

    for (int i = 1; i < 100; ++i)
        y = eq.process (1.0f);

    // After 100 samples about 37 % of the distance is left (0.99^100 = 0.366).
    const float left = (y - 0.4f) / (1.0f - 0.4f);
    EXPECT_NEAR (left, 0.366f, 0.01f);
}

TEST (ShelvingEq, BassAndTrebleLiftTheirEnds)
{
    struct Case { float bass, treble; double hz; double lowDb, highDb; };

    // A doubled low end is 20·log10 2 ≈ 6.02 dB, hence 5.5 to 6.5. The opposite end of each
    // setting must stay within ±1 dB.
    const Case cases[] = {
        { 1.0f, 0.0f, 50.0,    5.5, 6.5 },   // the whole low end doubles
        { 1.0f, 0.0f, 8000.0, -1.0, 1.0 },
        { 0.0f, 1.0f, 50.0,   -1.0, 1.0 },
        { 0.0f, 1.0f, 15000.0, 3.0, 9.0 },
    };

    for (auto& c : cases)
    {
        ShelvingEq eq (44100.0f);
        eq.setGain (1.0f);
        eq.setBass (c.bass);
        eq.setTreble (c.treble);

        // Two seconds of input. The window below skips the first second while the filters and
        // smoothers settle. One second at a whole number of Hz holds whole periods, as amplitudeAt
        // requires.
        auto in = sine (c.hz, 44100.0, 88200);
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = eq.process (in[i]);

        const double db = decibels (amplitudeAt (out, c.hz, 44100.0, 44100, 44100) / amplitudeAt (in, c.hz, 44100.0, 44100, 44100));
        EXPECT_GE (db, c.lowDb) << c.bass << "/" << c.treble << " at " << c.hz;
        EXPECT_LE (db, c.highDb) << c.bass << "/" << c.treble << " at " << c.hz;
    }
}

TEST (ShelvingEq, CoefficientsFollowTheSampleRate)
{
    ShelvingEq at44 (44100.0f), at48 (48000.0f);
    EXPECT_NEAR (at44.getTrebleCoefficient(), 0.4898f, 1.0e-4f);
    EXPECT_FLOAT_EQ (at48.getTrebleCoefficient(), 0.45f);
    EXPECT_FLOAT_EQ (at48.getBassCoefficient(), 0.065f);
}

TEST (ShelvingEq, BlocksGiveTheSamplesOfOneByOne)
{
    // The block path runs both filters and the three smoothers in vector lanes: while
    // the targets move between blocks, each block must give process()'s samples to the
    // bit, whatever the rate.
    struct Step { float bass, treble, gain; int blockLength; };
    // Short blocks (4, 7) sit between long ones (300 to 1000), and the targets move before every
    // block.
    const Step steps[] = { { 0.5f, 0.5f, 1.0f, 512 }, { 0.0f, 1.0f, 0.4f, 7 }, { 1.0f, 0.0f, 0.4f, 300 },
                           { 0.3f, 0.8f, 1.0f, 4 }, { 0.0f, 0.0f, 1.0f, 1000 } };

    for (float rate : { 44100.0f, 96000.0f })
    {
        ShelvingEq byBlock (rate), bySample (rate);
        const auto in = sine (3000.0, rate, 1000, 0.9);
        for (const auto& s : steps)
        {
            for (auto* eq : { &byBlock, &bySample })
            {
                eq->setBass (s.bass);
                eq->setTreble (s.treble);
                eq->setGain (s.gain);
            }
            std::vector<float> block (in.begin(), in.begin() + s.blockLength);
            byBlock.processBlock (block.data(), s.blockLength);
            for (int i = 0; i < s.blockLength; ++i)
            {
                const float expected = bySample.process (in[(size_t) i]);
                // memcmp compares bit patterns, so even a difference EXPECT_FLOAT_EQ would allow
                // fails here.
                ASSERT_EQ (std::memcmp (&block[(size_t) i], &expected, sizeof (float)), 0) << rate << " Hz, sample " << i;
            }
        }
    }
}
