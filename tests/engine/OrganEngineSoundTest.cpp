// What the tonewheel engine sounds like: pitch and level of keys and pedals measured on
// rendered audio, the swell stage, leakage and hum, and silence.

#include "OrganEngineTestHelpers.h"

#include "engine/tonewheel/WheelTableBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace organtest;

namespace
{
enum Drawbar { d16 = 0, d513 = 1, d8 = 2, d4 = 3, d223 = 4, d2 = 5, d135 = 6, d113 = 7, d1 = 8 };

double renderedPitch (OrganEngine& engine, double expected)
{
    render (engine, (int) engine.getSampleRate() / 5); // keys down, filters settled
    const auto audio = render (engine, (int) engine.getSampleRate());
    return peakFrequencyNear (audio, expected, engine.getSampleRate());
}

double steadyRms (OrganEngine& engine)
{
    render (engine, (int) engine.getSampleRate() / 4);
    return rms (render (engine, (int) engine.getSampleRate() / 2));
}
} // namespace

TEST (OrganEngineSound, KeysAndPedalsSoundAtTheirWheelPitch)
{
    struct Case { float rate; float a4; int manual; int note; int drawbar; bool foldback; int wheel; };
    const Case cases[] = {
        { 44100.0f, 440.0f, 1, 69, d8, true, 46 },    // A4 on the 8'
        { 44100.0f, 440.0f, 1, 36, d16, true, 13 },   // lowest 16', folded back onto the 8' wheel
        { 44100.0f, 440.0f, 1, 36, d16, false, 1 },   // ... and without the foldback
        { 48000.0f, 440.0f, 2, 47, d16, false, 12 },  // lower manual, top of the unfolded octave
        { 48000.0f, 430.0f, 1, 60, d513, true, 44 },
        { 48000.0f, 450.0f, 2, 79, d223, true, 75 },
        { 44100.0f, 450.0f, 1, 96, d2, true, 85 },    // top wheel, 0.2 % sharp of the octave
        { 44100.0f, 430.0f, 1, 96, d1, true, 85 },    // 1' folded down into the top octave
        { 48000.0f, 445.0f, 1, 79, d1, true, 92 - 12 }, // key 43: 1' folds to wheel 80
        { 48000.0f, 435.0f, 3, 56, d16, true, 21 },   // pedal 16', its own wheel
        { 44100.0f, 440.0f, 3, 43, d16, true, 8 },    // pedal on a complex low wheel
    };

    for (const auto& c : cases)
    {
        OrganEngine engine (c.rate, c.a4);
        engine.setPercussion (false); // the upper 1' drawbar sounds only without percussion
        engine.setVibratoUpper (false); // the pitch unmodulated
        engine.setVibratoLower (false);
        engine.setFoldback16 (c.foldback);
        allDrawbarsIn (engine);
        engine.setResistorWires (0); // every contact wired
        if (c.manual == 3)
            engine.setPedalDrawbar16 (1.0f);
        else
            std::invoke (c.manual == 1 ? &OrganEngine::setUpperDrawbar : &OrganEngine::setLowerDrawbar, engine, c.drawbar, 1.0f);
        engine.noteOn (c.manual, c.note);

        const double expected = expectedWheelFrequency (c.wheel, c.rate, c.a4);
        EXPECT_NEAR (renderedPitch (engine, expected), expected, expected * 5.0e-4)
            << c.rate << " Hz, A4 " << c.a4 << ", manual " << c.manual << ", note " << c.note << ", drawbar " << c.drawbar;
    }
}

TEST (OrganEngineSound, ChordsOnBothManualsAndAPedalNote)
{
    const std::pair<float, float> settings[] = { { 44100.0f, 430.0f }, { 48000.0f, 450.0f } };
    for (auto [rate, a4] : settings)
    {
        OrganEngine engine (rate, a4);
        allDrawbarsIn (engine);
        engine.setUpperDrawbar (d8, 1.0f);
        engine.setLowerDrawbar (d4, 1.0f);
        engine.setPedalDrawbar16 (1.0f);

        for (int n : { 72, 76, 79 }) // C major on the upper 8'
            engine.noteOn (1, n);
        for (int n : { 57, 60, 64 }) // A minor on the lower 4', an octave up
            engine.noteOn (2, n);
        engine.noteOn (3, 36 + 7); // G on the pedal 16'

        render (engine, (int) rate / 4);
        const auto audio = render (engine, (int) rate);

        // Each note's wheel is present at its pitch.
        for (int wheel : { 49, 53, 56, 46, 49, 53, 8 })
        {
            const double f = expectedWheelFrequency (wheel, rate, a4);
            EXPECT_NEAR (peakFrequencyNear (audio, f, rate), f, f * 5.0e-4) << "wheel " << wheel << " at " << rate << ", A4 " << a4;
        }
        // A note not played is far weaker than one played.
        EXPECT_GT (magnitudeAt (audio, expectedWheelFrequency (49, rate, a4), rate),
                   20.0 * magnitudeAt (audio, expectedWheelFrequency (51, rate, a4), rate));
    }
}

TEST (OrganEngineSound, DrawbarLevelLawAndManualCompensation)
{
    // The level of a drawbar is its value squared; the manual's output is scaled by
    // 1 - 0.25 x (sum of levels, at most 1).
    struct Case { int manual; float value; double relative; };
    const Case cases[] = {
        { 1, 0.5f, 0.25 * (1.0 - 0.0625) / 0.75 },
        { 1, 0.8f, 0.64 * (1.0 - 0.16) / 0.75 },
        { 2, 0.5f, 0.25 * (1.0 - 0.0625) / 0.75 },
    };

    for (const auto& c : cases)
    {
        auto levelAt = [&] (float value)
        {
            OrganEngine engine (44100.0f);
            allDrawbarsIn (engine);
            std::invoke (c.manual == 1 ? &OrganEngine::setUpperDrawbar : &OrganEngine::setLowerDrawbar, engine, d8, value);
            engine.noteOn (c.manual, 69);
            return steadyRms (engine);
        };

        EXPECT_NEAR (levelAt (c.value) / levelAt (1.0f), c.relative, c.relative * 0.02) << c.manual << " " << c.value;
    }

    OrganEngine engine (44100.0f);
    allDrawbarsIn (engine);
    engine.setUpperDrawbar (d8, 1.0f);
    engine.setUpperDrawbar (d4, 1.0f);
    engine.renderSample();
    EXPECT_FLOAT_EQ (engine.getManualComp (1), 0.75f);
    engine.setUpperDrawbar (d4, 0.0f);
    engine.setUpperDrawbar (d8, 0.6f);
    engine.renderSample();
    EXPECT_FLOAT_EQ (engine.getManualComp (1), 1.0f - 0.36f * 0.25f);
}

TEST (OrganEngineSound, DrawbarTrimScalesItsFootage)
{
    auto levelWithTrim = [] (float trimValue)
    {
        OrganEngine engine (48000.0f);
        allDrawbarsIn (engine);
        engine.setDrawbarTrim (d4, trimValue);
        engine.setUpperDrawbar (d4, 1.0f);
        engine.noteOn (1, 60);
        return steadyRms (engine);
    };

    const double centre = levelWithTrim (1.0f);
    EXPECT_NEAR (levelWithTrim (1.5f) / centre, 1.5, 0.02);
    EXPECT_NEAR (levelWithTrim (0.5f) / centre, 0.5, 0.01);
}

TEST (OrganEngineSound, VoiceCountGain)
{
    struct Case { int upperKeys, lowerKeys; float master, keyCrosstalk; };
    const Case cases[] = {
        { 0, 0, 0.9f, 1.0f }, { 1, 0, 0.88f, 0.93f }, { 3, 2, 0.8f, 0.65f },
        { 10, 0, 0.7f, 0.3f }, { 8, 8, 0.7f, 0.3f }, { 61, 61, 0.7f, 0.3f },
    };

    for (const auto& c : cases)
    {
        OrganEngine engine (44100.0f);
        for (int i = 0; i < c.upperKeys; ++i)
            engine.noteOn (1, 36 + i);
        for (int i = 0; i < c.lowerKeys; ++i)
            engine.noteOn (2, 96 - i);
        engine.noteOn (3, 40); // pedals do not count

        EXPECT_EQ (engine.getVoiceCount(), std::min (10, c.upperKeys + c.lowerKeys));
        EXPECT_FLOAT_EQ (engine.getMasterGain(), c.master);
        EXPECT_FLOAT_EQ (engine.getKeyCrosstalkGain(), c.keyCrosstalk);

        // The output gain follows within a few hundred samples.
        render (engine, 1500);
        EXPECT_NEAR (engine.getSwellGain(), c.master, 1.0e-3);
    }

    // Releasing keys brings the gain back.
    OrganEngine engine (44100.0f);
    engine.noteOn (1, 60);
    engine.noteOn (2, 60);
    engine.noteOff (1, 60, 64);
    EXPECT_EQ (engine.getVoiceCount(), 1);
    engine.noteOff (2, 60, 64);
    EXPECT_FLOAT_EQ (engine.getMasterGain(), 0.9f);
}

TEST (OrganEngineSound, SwellLeavesTheLowestBandAndSomeTop)
{
    auto levels = [] (float swellValue, int note, int drawbar)
    {
        OrganEngine engine (44100.0f);
        engine.setFoldback16 (false);
        allDrawbarsIn (engine);
        engine.setUpperDrawbar (drawbar, 1.0f);
        engine.setSwell (swellValue);
        engine.noteOn (1, note);
        return steadyRms (engine);
    };

    // A 1 kHz tone follows the swell (0.03 of it at the bottom, plus a trace of the top
    // path); a 33 Hz tone, below the stage's low corner, keeps most of its level.
    const double mid = levels (0.0f, 84, d8) / levels (1.0f, 84, d8);
    const double low = levels (0.0f, 36, d16) / levels (1.0f, 36, d16);
    EXPECT_GT (mid, 0.02);
    EXPECT_LT (mid, 0.12);
    EXPECT_GT (low, 0.45);

    // The very top keeps at least the 7 % that bypasses the swell.
    const double top = levels (0.0f, 96, d1) / levels (1.0f, 96, d1);
    EXPECT_GT (top, mid);
}

TEST (OrganEngineSound, SilenceWithoutKeysOrLeakage)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        OrganEngine engine (rate);
        for (float y : render (engine, 5000))
            ASSERT_LT (std::abs (y), 1.0e-6f);

        // After a chord is released, the tail dies away to nothing.
        for (int n : { 48, 60, 64, 67 })
        {
            engine.noteOn (1, n);
            engine.noteOn (2, n);
        }
        engine.noteOn (3, 36);
        render (engine, 4000);
        for (int n : { 48, 60, 64, 67 })
        {
            engine.noteOff (1, n, 100);
            engine.noteOff (2, n, 100);
        }
        engine.noteOff (3, 36, 100);
        render (engine, (int) rate);
        for (float y : render (engine, 2000))
            ASSERT_LT (std::abs (y), 1.0e-6f);
    }
}

TEST (OrganEngineSound, LeakageCarriesHumAndWheelsWithNoKeyHeld)
{
    OrganEngine engine (48000.0f);
    engine.setLeakage (1.0f);
    render (engine, 4800);
    const auto audio = render (engine, 48000);

    // The hum at full leakage: the hum table's own 50 Hz content times 0.004.
    WheelTableBuilder builder (48000.0f);
    builder.buildWheelFrequencies (440.0f);
    builder.buildHumTable (0.38f);
    std::vector<float> hum;
    while (hum.size() < 48000)
        hum.insert (hum.end(), builder.getHumTable().begin(), builder.getHumTable().end());
    hum.resize (48000);
    const double predicted = magnitudeAt (hum, 50.0, 48000.0) * 0.004;

    const double at50 = magnitudeAt (audio, 50.0, 48000.0);
    EXPECT_GT (at50, 0.6 * predicted);
    EXPECT_LT (at50, 1.3 * predicted);
    EXPECT_GT (magnitudeAt (audio, 100.0, 48000.0), 0.1 * at50);

    // The wheels that leak: wheel 59 (note 82) stands well above a frequency that
    // neither the hum nor the six wheels reach.
    const double wheel59 = expectedWheelFrequency (59, 48000.0, 440.0);
    EXPECT_GT (magnitudeAt (audio, wheel59, 48000.0), 10.0 * magnitudeAt (audio, 1234.0, 48000.0));

    // Half the leakage, half the level.
    OrganEngine half (48000.0f);
    half.setLeakage (0.5f);
    render (half, 4800);
    EXPECT_NEAR (rms (render (half, 48000)) / rms (audio), 0.5, 0.05);
}

TEST (OrganEngineSound, GeneratorModelAndShapeSetTheWheelLevel)
{
    // A4 on the 8' alone plays wheel 46; its level follows the model row and the shape.
    auto levelWith = [] (int model, int shape)
    {
        OrganEngine engine (44100.0f);
        allDrawbarsIn (engine);
        engine.setUpperDrawbar (d8, 1.0f);
        engine.setCrosstalk (0.0f);
        engine.setGeneratorModel (model);
        engine.setGeneratorShape (shape);
        engine.noteOn (1, 69);
        return steadyRms (engine);
    };

    const double base = levelWith (0, 0);
    const double expectedModel = generatorModelTable[1].level[46] / generatorModelTable[0].level[46];
    EXPECT_NEAR (levelWith (1, 0) / base, expectedModel, expectedModel * 0.02);

    for (int shape : { 1, 3, 5 })
    {
        const double expected = WheelTableBuilder::shapeGain (shape, 46);
        EXPECT_NEAR (levelWith (0, shape) / base, expected, expected * 0.02) << shape;
    }
}

TEST (OrganEngineSound, CrosstalkScalesWithItsSetting)
{
    // Wheel 46 picks up wheel 34 (A3) among its partners; how much follows the wheel
    // crosstalk gain, 0.0005 x masterGain at the bottom of the control, 0.008 x at the top.
    auto partnerLevel = [] (float crosstalk)
    {
        OrganEngine engine (44100.0f);
        allDrawbarsIn (engine);
        engine.setUpperDrawbar (d8, 1.0f);
        engine.setCrosstalk (crosstalk);
        engine.noteOn (1, 69);
        render (engine, 8820);
        const auto audio = render (engine, 44100);
        return magnitudeAt (audio, expectedWheelFrequency (34, 44100.0, 440.0), 44100.0);
    };

    EXPECT_NEAR (partnerLevel (1.0f) / partnerLevel (0.0f), 0.008 / 0.0005, 0.15 * 16.0);
}
