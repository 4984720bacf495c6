/*
 * Checks the tonewheel tables the legacy engine builds at construction: note frequencies from the
 * tuning, table lengths at 44.1 and 48 kHz, the detuned top wheels, variation between builds,
 * amplitude range and agreement with the current OrganEngine. The tables are held as a reference
 * and read again after a retune or rebuild, so those changes show through the same reference.
 */
#include "engine/LegacyTestSupport.h"
#include "engine/tonewheel/OrganEngine.h"

#include <gtest/gtest.h>

using namespace legacytest;

TEST (LegacyWheelTables, NoteFrequenciesFollowTheTuning)
{
    auto e = makeEngine();
    const auto& t = e->getWheelTables();

    EXPECT_NEAR (t.noteFrequency[69], 440.0f, 1.0e-3f);
    // Equal temperament around note 69: note 0 is 440 x 2^(-69/12) ≈ 8.176 Hz, and note 81 is one
    // octave up at 880 Hz.
    EXPECT_NEAR (t.noteFrequency[0], 8.176f, 1.0e-3f);
    EXPECT_NEAR (t.noteFrequency[81], 880.0f, 2.0e-3f);

    e->retune (442.0f);
    // Parameter 72 reads back the tuning in force.
    EXPECT_FLOAT_EQ (e->getParameter (72), 442.0f);
    EXPECT_NEAR (t.noteFrequency[69], 442.0f, 1.0e-3f);
    EXPECT_TRUE (e->wheelTablesReady.load());

    // A tuning that is not a frequency changes nothing.
    e->retune (std::nanf (""));
    e->retune (-3.0f);
    // Both refused tunings leave parameter 72 at 442.
    EXPECT_FLOAT_EQ (e->getParameter (72), 442.0f);
}

TEST (LegacyWheelTables, LengthsAtBothRates)
{
    struct Case { float rate; int period1; int period85; int leakage; };
    const Case cases[] = {
        { 44100.0f, 1348, 1352, 33810 },
        { 48000.0f, 1467, 1471, 36800 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine (c.rate);
        const auto& t = e->getWheelTables();

        // Each legacy table holds 8 whole-sample periods. At 44.1 kHz wheel 1 (32.703 Hz) has a
        // period of 44100/32.703 ≈ 1348.5, cut to 1348, so 10784 samples; wheel 85's 1352 is 1348
        // x 1.003 = 1352.04 cut down, and at 48 kHz 1467 x 1.003 ≈ 1471.4 gives 1471.
        EXPECT_EQ (t.wheelLength[1], 8 * c.period1) << c.rate;
        EXPECT_EQ (t.wheelLength[85], 8 * c.period85) << c.rate;
        EXPECT_EQ (t.leakageLength, c.leakage) << c.rate;
        // Wheel 0 has no length.
        EXPECT_EQ (t.wheelLength[0], 0);

        for (int w = 13; w <= 73; w += 12)
        {
            EXPECT_EQ (t.wheelLength[w], t.wheelLength[1]) << w;
            // The octaves of wheel 1 reuse its length at 2^((w-1)/12) times its frequency: wheel
            // 13 at twice, wheel 73 at 64 times.
            EXPECT_FLOAT_EQ (t.wheelFrequency[w], t.wheelFrequency[1] * (float) (1 << ((w - 1) / 12))) << w;
        }

        for (int w = 1; w <= 91; ++w)
        {
            // Every length must fit the fixed table size, and the sample just past it must be
            // zero.
            ASSERT_GT (t.wheelLength[w], 0);
            ASSERT_LE (t.wheelLength[w], LegacyWheelTables::tableSize);
            // Beyond its length each table stays silent.
            EXPECT_EQ (t.table (w)[t.wheelLength[w]], 0.0f) << w;
        }

        // Table 0 must be zero over its whole capacity.
        for (int i = 0; i < t.capacity (0); ++i)
            EXPECT_EQ (t.table (0)[i], 0.0f);
    }
}

TEST (LegacyWheelTables, TopWheelsSitJustBelowTheOctave)
{
    auto e = makeEngine();
    const auto& t = e->getWheelTables();

    // Wheel 85 runs 128 cycles per 1352-sample period, 44100/1352 x 128 ≈ 4175 Hz, while twice
    // wheel 73 (64 cycles per 1348 samples, ≈ 2094 Hz) would be ≈ 4187 Hz; their ratio is exactly
    // 1348/1352.
    EXPECT_FLOAT_EQ (t.wheelFrequency[85], 44100.0f / 1352.0f * 128.0f);
    EXPECT_NEAR (t.wheelFrequency[73], 2094.0f, 1.0f);
    EXPECT_NEAR (t.wheelFrequency[85] / (2.0f * t.wheelFrequency[73]), 1348.0f / 1352.0f, 1.0e-6f);

    // Heard through the keys: the 4' of the top key (wheel 85) sounds at the wheel's
    // detuned frequency, not at the exact octave of wheel 73.
    for (int i = 0; i < 9; ++i)
        e->setParameter (9 + i, i == 3 ? 1.0f : 0.0f);
    e->setParameter (47, 0.0f);  // no click
    send (*e, 0x90, 96, 100);
    // 2000 samples let the attack pass before one second of sound is measured.
    render (*e, 2000);
    const auto sound = render (*e, 44100);

    const double atWheel = powerAt (sound, t.wheelFrequency[85], 44100.0);
    const double atOctave = powerAt (sound, 2.0 * t.wheelFrequency[73], 44100.0);
    const double atNote = powerAt (sound, t.noteFrequency[108], 44100.0);
    // Goertzel power at the wheel's own frequency must exceed the power at the exact octave and at
    // tempered note 108 by 20 times.
    EXPECT_GT (atWheel, 20.0 * atOctave);
    EXPECT_GT (atWheel, 20.0 * atNote);
}

TEST (LegacyWheelTables, EveryBuildDrawsNewDirtAndCrosstalk)
{
    auto a = makeEngine();
    auto b = makeEngine();

    const auto differs = [] (const float* x, const float* y, int n)
    {
        for (int i = 0; i < n; ++i)
            if (x[i] != y[i])
                return true;
        return false;
    };

    const auto& ta = a->getWheelTables();
    const auto& tb = b->getWheelTables();
    // Equal lengths are checked first so that the comparisons cover the same span in both engines.
    ASSERT_EQ (ta.wheelLength[40], tb.wheelLength[40]);

    for (int w : { 1, 20, 40, 60, 85, 91 })
        EXPECT_TRUE (differs (ta.table (w), tb.table (w), ta.wheelLength[w])) << "wheel " << w;
    EXPECT_TRUE (differs (ta.leakageBuffer(), tb.leakageBuffer(), ta.leakageLength));

    // A retuning to the tuning in force changes nothing; a rebuild draws again.
    std::vector<float> before (ta.table (30), ta.table (30) + ta.wheelLength[30]);
    // Retuning to the 440 Hz already in force leaves table 30 as it was, while an explicit
    // buildWheelTables draws it anew.
    a->retune (440.0f);
    EXPECT_FALSE (differs (before.data(), ta.table (30), (int) before.size()));
    a->buildWheelTables();
    EXPECT_TRUE (differs (before.data(), ta.table (30), (int) before.size()));

    // Keys draw their click factors from the same source.
    int same = 0;
    for (int k = 0; k < 61; ++k)
        same += a->upperContacts[k].clickFactor == b->upperContacts[k].clickFactor ? 1 : 0;
    // At most 2 of the 61 upper keys may share a click factor between the two engines.
    EXPECT_LT (same, 3);
}

TEST (LegacyWheelTables, WavesStayWithinRange)
{
    auto e = makeEngine (48000.0f);
    const auto& t = e->getWheelTables();

    // At 48 kHz every wheel must be finite throughout its table and must peak between 0.03 and
    // 0.25.
    for (int w = 1; w <= 91; ++w)
    {
        float peak = 0.0f;
        for (int i = 0; i < t.wheelLength[w]; ++i)
        {
            ASSERT_TRUE (std::isfinite (t.table (w)[i])) << w;
            peak = std::max (peak, std::abs (t.table (w)[i]));
        }
        EXPECT_GT (peak, 0.03f) << w;
        EXPECT_LT (peak, 0.25f) << w;
    }
}

TEST (LegacyWheelTables, PitchAgainstTheCurrentEngine)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        auto legacy = makeEngine (rate);
        OrganEngine current (rate, 440.0f);
        const auto& t = legacy->getWheelTables();

        // Wheels 1..84 keep the same whole-sample periods, so both engines play the
        // same pitches there.
        for (int w = 1; w <= 84; ++w)
        {
            const int cycles = 1 << ((w - 1) / 12);
            // Legacy tables hold 8 periods to the current engine's one. The frequency tolerance is
            // 1e-3 x 2^((w-1)/12), doubling each octave as the frequencies do.
            EXPECT_EQ (t.wheelLength[w], 8 * current.getWheelLength (w)) << rate << " wheel " << w;
            EXPECT_NEAR (t.wheelFrequency[w], current.getWheelFrequency (w), 1.0e-3f * (float) cycles) << w;
        }

        // The top seven wheels stretch the period of wheels 73..79 by their own factors
        // (1.003 for wheels 85 and 86), where the current engine shortens it by 0.998.
        const float stretch[7] = { 1.003f, 1.003f, 1.008f, 1.008f, 1.012f, 1.012f, 0.993f };
        for (int j = 0; j < 7; ++j)
        {
            // At 44.1 kHz the current wheel 73 has a period of 1348, so wheel 85 gets (int)(1348 x
            // 1.003) = 1352 and runs 128 cycles per period.
            const int period = (int) ((float) current.getWheelLength (73 + j) * stretch[j]);
            EXPECT_EQ (t.wheelLength[85 + j], 8 * period) << rate << " wheel " << 85 + j;
            EXPECT_FLOAT_EQ (t.wheelFrequency[85 + j], rate / (float) period * 128.0f);
        }

        // The stretch leaves wheel 85 lower than the current engine's shortened wheel 85.
        EXPECT_LT (t.wheelFrequency[85], current.getWheelFrequency (85));
    }
}
