// The tonewheel generator: wheel lengths and frequencies, key and pedal wiring, models,
// shapes, wheel types, resistor wires and the hum table.

#include "OrganEngineTestHelpers.h"

#include "engine/tonewheel/WheelTableBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

using namespace organtest;

TEST (OrganEngineGenerator, WheelLengthsHoldWholeCycles)
{
    OrganEngine engine (44100.0f);
    // Note 24 is 440 x 2^(-45/12) ≈ 32.703 Hz; at 44.1 kHz, 44100/32.703 ≈ 1348.5 is cut to a
    // whole-sample period of 1348.
    EXPECT_FLOAT_EQ (engine.getNoteFrequency (69), 440.0f);
    EXPECT_NEAR (engine.getNoteFrequency (24), 32.703f, 0.001f);

    // Wheel 1 (note 24) and its octaves share one table length; the top seven wheels
    // are 0.2 % shorter and hold 128 cycles.
    EXPECT_EQ (engine.getWheelLength (1), 1348);
    for (int w = 13; w <= 73; w += 12)
    {
        EXPECT_EQ (engine.getWheelLength (w), 1348) << w;
        EXPECT_FLOAT_EQ (engine.getWheelFrequency (w), engine.getWheelFrequency (1) * (float) (1 << ((w - 1) / 12))) << w;
    }
    // (int)(1348 x 0.998) = 1345, and 128 cycles in 1345 samples give 44100/1345 x 128 ≈ 4196.9
    // Hz.
    EXPECT_EQ (engine.getWheelLength (85), 1345);
    EXPECT_FLOAT_EQ (engine.getWheelFrequency (85), 44100.0f / 1345.0f * 128.0f);

    // Every wheel must lie within 0.1 % of the helper's reference frequency for 44.1 kHz and 440
    // Hz.
    for (int w = 1; w <= 91; ++w)
        EXPECT_NEAR (engine.getWheelFrequency (w), expectedWheelFrequency (w, 44100.0, 440.0), 1.0e-3 * engine.getWheelFrequency (w)) << w;

    // Wheel numbers outside 1..91 report length 0.
    EXPECT_EQ (engine.getWheelLength (0), 0);
    EXPECT_EQ (engine.getWheelLength (92), 0);

    OrganEngine at48 (48000.0f, 430.0f);
    EXPECT_FLOAT_EQ (at48.getNoteFrequency (69), 430.0f);
    // With 430 Hz at 48 kHz, wheel 1's length is still the whole-sample cut of the rate over the
    // note 24 frequency.
    EXPECT_EQ (at48.getWheelLength (1), (int) (48000.0f / at48.getNoteFrequency (24)));
}

TEST (OrganEngineGenerator, WheelsStepOnePositionPerSampleAcrossNewTables)
{
    // The wheels read their tables in runs; wherever a run stands when new tables arrive,
    // the wheels that keep their phase go on from the sample they gave last.
    for (int before : { 1, 63, 64, 100, 1347, 5000 })
    {
        OrganEngine engine (44100.0f);
        std::array<int, 92> start {};
        for (int w = 1; w <= 91; ++w)
            start[(std::size_t) w] = engine.getWheelPosition (w);

        render (engine, before);
        for (int w = 1; w <= 91; ++w)
            ASSERT_EQ (engine.getWheelPosition (w), (start[(std::size_t) w] + before) % engine.getWheelLength (w)) << before << " " << w;

        // New wheel types: wheels 1..43 keep their phase, 44..91 restart at theirs.
        engine.requestComplexWheels (false);
        // The new tables take effect within the next rendered sample, so positions are checked
        // only after one render.
        engine.finishRequestedRebuild();
        render (engine, 1);
        for (int w = 1; w <= 91; ++w)
        {
            const int length = engine.getWheelLength (w);
            // Targets: the carried phase for wheels below 44, a third of the table for 44..48 and
            // half for 49..91. After one sample each stands one further, so a 1000-sample wheel
            // restarting at 500 reads 501.
            const int restart = w < 44 ? (start[(std::size_t) w] + before) % length : w <= 48 ? length / 3 : length / 2;
            EXPECT_EQ (engine.getWheelPosition (w), (restart + 1) % length) << before << " " << w;
        }

        render (engine, 200);
        // Wheel 20 keeps counting from its original phase, before + 201 samples in all.
        EXPECT_EQ (engine.getWheelPosition (20), (start[20] + before + 201) % engine.getWheelLength (20)) << before;
    }
}

TEST (OrganEngineGenerator, TuningIsCheckedAndApplied)
{
    OrganEngine engine (48000.0f);
    // An accepted tuning moves note 69 and resizes the wheel lengths at the engine's rate.
    engine.setTuning (450.0f);
    EXPECT_FLOAT_EQ (engine.getNoteFrequency (69), 450.0f);
    EXPECT_EQ (engine.getWheelLength (1), (int) (48000.0f / engine.getNoteFrequency (24)));

    // Values that are not a tuning, or whose lowest wheel would not fit its table, are refused.
    for (float bad : { 0.0f, -440.0f, std::nanf (""), INFINITY, 0.5f })
    {
        // Each refused value leaves the tuning at 450 Hz.
        engine.setTuning (bad);
        EXPECT_FLOAT_EQ (engine.getTuning(), 450.0f) << bad;
    }
}

TEST (OrganEngineGenerator, KeyWheelMapTellingRowsAndFoldback)
{
    struct Row { int key; std::array<int, 9> wheels; };
    // Each row gives the wheel read by each of the nine drawbars. Key 0's 16' reads wheel 13, not
    // 1. Entries past 91 fold down by octaves: key 43's 1' would be 44 + 48 = 92 and reads 80, and
    // key 60's would be 61 + 48 = 109 and reads 85.
    const Row rows[] = {
        { 0, { 13, 20, 13, 25, 32, 37, 41, 44, 49 } },
        { 12, { 13, 32, 25, 37, 44, 49, 53, 56, 61 } },
        { 43, { 44, 63, 56, 68, 75, 80, 84, 87, 80 } },
        { 60, { 61, 80, 73, 85, 80, 85, 89, 80, 85 } },
    };

    OrganEngine engine (44100.0f);
    for (const auto& row : rows)
        for (int d = 0; d < 9; ++d)
        {
            EXPECT_EQ (ToneWheelTables::keyWheelMap[(std::size_t) row.key][(std::size_t) d], row.wheels[(std::size_t) d]);
            EXPECT_EQ (engine.getKeyWheel (row.key, d), row.wheels[(std::size_t) d]);
        }

    // Every entry of the map must name a wheel from 1 to 91.
    for (const auto& keyRow : ToneWheelTables::keyWheelMap)
        for (int w : keyRow)
        {
            EXPECT_GE (w, 1);
            EXPECT_LE (w, 91);
        }

    // Without the foldback the lowest octave's 16' reaches down to wheels 1..12.
    engine.setFoldback16 (false);
    // One sample is rendered after each switch so that the changed map is in force before it is
    // read.
    engine.renderSample();
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (engine.getKeyWheel (k, 0), k + 1);
    // Without foldback, key k's 16' reads wheel k + 1, so key 12 reads 13 either way; with
    // foldback, key 5 reads 6 + 12 = 18.
    EXPECT_EQ (engine.getKeyWheel (12, 0), 13);

    engine.setFoldback16 (true);
    engine.renderSample();
    EXPECT_EQ (engine.getKeyWheel (5, 0), 18);
}

TEST (OrganEngineGenerator, PedalAndContactCrosstalkWiring)
{
    const auto& p0 = ToneWheelTables::pedalWheelMap[0];
    // Pedal 0 starts on wheel 1, and pedal 24 starts 24 wheels higher on wheel 25.
    EXPECT_EQ (p0, (std::array<int, 8> { 1, 13, 13, 25, 32, 37, 41, 44 }));
    const auto& p24 = ToneWheelTables::pedalWheelMap[24];
    EXPECT_EQ (p24, (std::array<int, 8> { 25, 44, 37, 49, 56, 61, 65, 68 }));

    // Key 0: all four partners exist; key 30: only the last two (30 + 24 <= 60).
    const auto& k0 = ToneWheelTables::keyContactCrosstalk[0];
    EXPECT_EQ (k0[0].partnerKey, 36);
    EXPECT_EQ (k0[0].wheel, 73);
    EXPECT_EQ (k0[1].wheel, 78);
    const auto& k30 = ToneWheelTables::keyContactCrosstalk[30];
    // A partner that does not exist is marked by partner key 0 and wheel 0.
    EXPECT_EQ (k30[0].partnerKey, 0);
    EXPECT_EQ (k30[0].wheel, 0);
    EXPECT_EQ (k30[2].partnerKey, 54);
    EXPECT_EQ (k30[2].wheel, 91);
    EXPECT_EQ (k30[3].wheel, 91); // 103 folded down twice
}

TEST (OrganEngineGenerator, ModelsNamesAndRanges)
{
    OrganEngine engine (44100.0f);
    // There are 23 models, named Generator 1 to Generator 23.
    EXPECT_EQ (engine.getModelCount(), 23);

    for (int n = 0; n < 23; ++n)
    {
        EXPECT_EQ (std::string (engine.getModelName (n)), "Generator " + std::to_string (n + 1));

        const auto& model = generatorModelTable[(std::size_t) n];
        EXPECT_EQ (model.level[0], 0.0f);
        for (int w = 1; w <= 91; ++w)
        {
            const float v = model.level[w];
            // Wheels 1..12 carry levels from 43.7 to 104.8, all higher wheels from 2.9 to 40, and
            // wheel 0 carries 0.
            if (w <= 12)
                EXPECT_TRUE (v >= 43.7f && v <= 104.8f) << "model " << n << " wheel " << w << " " << v;
            else
                EXPECT_TRUE (v >= 2.9f && v <= 40.0f) << "model " << n << " wheel " << w << " " << v;
        }
    }

    EXPECT_EQ (generatorModelTable[0].level[1], 70.0f);
    EXPECT_EQ (generatorModelTable[0].level[91], 19.0f);
    EXPECT_EQ (generatorModelTable[1].level[12], 55.0f);
    EXPECT_EQ (generatorModelTable[1].level[91], 24.0f);

    // Every authored model is a voicing of its own.
    for (int a = 0; a < 23; ++a)
        for (int b = a + 1; b < 23; ++b)
            EXPECT_NE (std::memcmp (generatorModelTable[(std::size_t) a].level, generatorModelTable[(std::size_t) b].level, sizeof (float) * 92), 0);

    // Indices outside 0..22 give the error name rather than reading past the table.
    EXPECT_STREQ (engine.getModelName (-1), "ERROR!");
    EXPECT_STREQ (engine.getModelName (23), "ERROR!");
    EXPECT_STREQ (OrganEngine::getVersionText(), "ZW6-II v.2.2 - 23-OCT-2023");

    engine.setGeneratorModel (7);
    EXPECT_EQ (engine.getGeneratorModel(), 7);
    // Out-of-range models are ignored, and model 7 stays selected.
    for (int bad : { 23, -1, 1000 })
    {
        engine.setGeneratorModel (bad);
        EXPECT_EQ (engine.getGeneratorModel(), 7);
    }
}

TEST (OrganEngineGenerator, ShapeTiltsTheWheels)
{
    struct Case { int shape; int wheel; float gain; };
    // Shapes 1 and 4 mirror each other about 1: 1.48 against 0.52 at wheel 24, and 0.9775 against
    // 1.0225 at wheel 91. Shape 0 and shapes outside the table (7 and -1) give 1.
    const Case cases[] = {
        { 0, 1, 1.0f }, { 0, 91, 1.0f },
        { 1, 24, 1.48f }, { 1, 91, 0.9775f },
        { 4, 24, 0.52f }, { 4, 91, 1.0225f },
        { 2, 51, 1.459f }, { 3, 71, 1.426f }, { 6, 91, 1.1f },
        { 7, 50, 1.0f }, { -1, 50, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WheelTableBuilder::shapeGain (c.shape, c.wheel), c.gain, 1.0e-4f) << "shape " << c.shape << " wheel " << c.wheel;
}

TEST (OrganEngineGenerator, PlayableTablesFollowModelShapeAndWheelType)
{
    WheelTableBuilder builder (44100.0f);
    builder.buildWheelFrequencies (440.0f);
    builder.buildWheelTables();
    builder.buildHumTable (0.38f);

    WheelTableSet set;
    const auto& model = generatorModelTable[0];

    // Raw low wheels: a sine with 30 % second harmonic.
    const auto& raw1 = builder.getRawTable (1);
    // At 44.1 kHz wheel 1's raw table is a single 1348-sample period.
    ASSERT_EQ ((int) raw1.size(), 1348);
    const float f1 = builder.getWheelFrequency (1);
    for (int j : { 0, 100, 777 })
    {
        // The phase is t = f1 x j x 2π/44100, and the sample is (sin t + 0.3 sin 2t) x 0.005,
        // which is 0 at j = 0.
        const float t = f1 * (float) j * (6.2831855f / 44100.0f);
        EXPECT_NEAR (raw1[(std::size_t) j], (std::sin (t) + 0.3f * std::sin (2.0f * t)) * 0.005f, 2.0e-6f);
    }

    // fillSet takes the model, a shape index and whether to use the complex tables; shape 0 has
    // gain 1, so wheel 1 is model 0's level 70 times the complex or the raw table.
    builder.fillSet (set, model, 0, true);
    for (int j : { 3, 500 })
        EXPECT_FLOAT_EQ (set.wheelTable[1][(std::size_t) j], 70.0f * builder.getComplexTable (1)[(std::size_t) j]);

    builder.fillSet (set, model, 0, false);
    for (int j : { 3, 500 })
        EXPECT_FLOAT_EQ (set.wheelTable[1][(std::size_t) j], 70.0f * raw1[(std::size_t) j]);

    // Wheels 44..48 are reversed and restart at a third, 49..91 at half their table.
    builder.fillSet (set, model, 1, true);
    // Under shape 1, wheel 46 falls in the reversed range 44..48 and its sample is negated, while
    // wheel 60 keeps its sign; both are scaled by shape gain times model level.
    EXPECT_FLOAT_EQ (set.wheelTable[46][10], -WheelTableBuilder::shapeGain (1, 46) * model.level[46] * builder.getRawTable (46)[10]);
    EXPECT_FLOAT_EQ (set.wheelTable[60][10], WheelTableBuilder::shapeGain (1, 60) * model.level[60] * builder.getRawTable (60)[10]);
    EXPECT_EQ (set.restartPosition[44], set.wheelLength[44] / 3);
    EXPECT_EQ (set.restartPosition[49], set.wheelLength[49] / 2);
    // Wheels below 44 restart at 0.
    EXPECT_EQ (set.restartPosition[43], 0);

    // Every table is as long as its wheel, then starts over for the run-on.
    for (int w = 1; w <= 91; ++w)
    {
        const auto& table = set.wheelTable[(std::size_t) w];
        const int length = set.wheelLength[(std::size_t) w];
        // Each table carries runOn extra samples that repeat its start; j % length keeps the check
        // valid even when runOn exceeds the length.
        ASSERT_EQ ((int) table.size(), length + WheelTableSet::runOn) << w;
        for (int j = 0; j < WheelTableSet::runOn; ++j)
            EXPECT_EQ (table[(std::size_t) (length + j)], table[(std::size_t) (j % length)]) << w << " " << j;
    }
}

TEST (OrganEngineGenerator, HumTableIsTheSameOnEveryBuild)
{
    // The hum table holds 16 cycles of 50 Hz at 48 kHz, 16 x 960 samples. Building the wheel
    // tables and the hum again must reproduce it sample for sample.
    WheelTableBuilder builder (48000.0f);
    builder.buildWheelFrequencies (440.0f);
    builder.buildHumTable (0.35f);
    const auto first = builder.getHumTable();
    EXPECT_EQ (builder.getHumLength(), 16 * 960);
    ASSERT_EQ ((int) first.size(), 16 * 960);

    builder.buildWheelTables();
    builder.buildHumTable (0.35f);
    EXPECT_EQ (builder.getHumTable(), first);

    // 50 Hz and 100 Hz, soft-clipped, with a little noise: within the clipper's reach.
    float peak = 0.0f;
    for (float v : first)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 0.8f);
    // 48000/50 x 16 = 15360 samples, which is the whole table; 75 Hz, between the two hum tones,
    // serves as the background reference.
    std::vector<float> oneSecond (first.begin(), first.begin() + 48000 / 50 * 16);
    EXPECT_GT (magnitudeAt (oneSecond, 50.0, 48000.0), 10.0 * magnitudeAt (oneSecond, 75.0, 48000.0));
    EXPECT_GT (magnitudeAt (oneSecond, 100.0, 48000.0), 10.0 * magnitudeAt (oneSecond, 75.0, 48000.0));
}

TEST (OrganEngineGenerator, ResistorWiresSetContactGains)
{
    OrganEngine engine (44100.0f);

    // Default: the old console.
    EXPECT_FLOAT_EQ (engine.getContactGain (0, 0), 15.0f / 50.0f);
    // Gains are 15 over a resistor value: key 0's drawbar 0 gets 15/50 = 0.3, key 14 gets 15/57,
    // and key 60's 1' gets 15/61.
    EXPECT_FLOAT_EQ (engine.getContactGain (14, 0), 15.0f / 57.0f);
    EXPECT_FLOAT_EQ (engine.getContactGain (60, 8), 15.0f / 61.0f);

    struct Case { int table, key, drawbar; float gain; };
    // Each case switches tables and renders one sample before reading, so the new wiring is in
    // force. Table 2 leaves several upper contacts at 0 but gives key 42's 1' 15/24 = 0.625.
    const Case cases[] = {
        { 0, 0, 0, 15.0f / 100.0f }, { 0, 60, 8, 15.0f / 50.0f }, { 0, 52, 4, 15.0f / 50.0f },
        { 2, 60, 4, 0.0f }, { 2, 59, 4, 15.0f / 50.0f }, { 2, 55, 5, 0.0f }, { 2, 51, 6, 0.0f },
        { 2, 48, 7, 0.0f }, { 2, 42, 8, 15.0f / 24.0f },
    };
    for (const auto& c : cases)
    {
        engine.setResistorWires (c.table);
        engine.renderSample();
        EXPECT_FLOAT_EQ (engine.getContactGain (c.key, c.drawbar), c.gain) << c.table << " " << c.key << " " << c.drawbar;
    }

    // The spinet leaves the 1' contacts of keys 43..60 unwired.
    engine.setResistorWires (2);
    engine.renderSample();
    for (int k = 43; k <= 60; ++k)
        EXPECT_EQ (engine.getContactGain (k, 8), 0.0f) << k;

    // An unknown table changes nothing.
    engine.setResistorWires (3);
    engine.renderSample();
    // Table 3 is unknown, so table 2 stays in force and key 50's 1' stays unwired.
    EXPECT_EQ (engine.getContactGain (50, 8), 0.0f);
}
