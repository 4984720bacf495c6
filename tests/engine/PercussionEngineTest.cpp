// The percussion of the upper manual, heard through the whole tonewheel engine.

#include "OrganEngineTestHelpers.h"
#include "RenderedSignal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace organtest;

namespace
{
constexpr float rate = 44100.0f;
constexpr int ms = 44; // samples per millisecond, near enough for windows

enum Drawbar { d16 = 0, d513 = 1, d8 = 2, d4 = 3, d223 = 4, d2 = 5, d135 = 6, d113 = 7, d1 = 8 };

/** An engine whose manuals are silent, so that the percussion is all one hears. */
void percussionOnly (OrganEngine& engine)
{
    allDrawbarsIn (engine);
    engine.setVibratoUpper (false);
    engine.setVibratoLower (false);
}

/** Samples from a note-on of the upper manual. */
std::vector<float> strike (OrganEngine& engine, int note, int samples)
{
    engine.noteOn (1, note);
    return render (engine, samples);
}

double windowRms (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return rendered::rms (x, (size_t) (fromSeconds * rate), (size_t) (toSeconds * rate));
}

/** The decay time the envelope's cube implies from the level at two moments. */
double impliedDecayTime (const std::vector<float>& x, double t0, double t1)
{
    const double window = 0.005;
    const double ratio = windowRms (x, t1 - window, t1 + window) / windowRms (x, t0 - window, t0 + window);
    const double r = std::cbrt (ratio); // (T - t1) / (T - t0)
    return (t1 - t0 * r) / (1.0 - r);
}
} // namespace

TEST (PercussionEngine, SoundsTheSecondOrThirdHarmonicOfTheKey)
{
    // Key 21 (A3): its 4' wheel is 46, its 2 2/3' wheel 53.
    for (const bool third : { false, true })
    {
        OrganEngine engine (rate);
        percussionOnly (engine);
        engine.setPercussionThird (third);
        const auto audio = strike (engine, 57, (int) (0.3f * rate));

        const double second = magnitudeAt (audio, expectedWheelFrequency (46, rate, 440.0), rate);
        const double thirdHarmonic = magnitudeAt (audio, expectedWheelFrequency (53, rate, 440.0), rate);

        if (third)
            EXPECT_GT (thirdHarmonic, second * 20.0);
        else
            EXPECT_GT (second, thirdHarmonic * 20.0);

        const double expected = expectedWheelFrequency (third ? 53 : 46, rate, 440.0);
        EXPECT_NEAR (peakFrequencyNear (audio, expected, rate), expected, expected * 0.005);
    }
}

TEST (PercussionEngine, DecayTimeFollowsSwitchAndKnobs)
{
    struct Case { bool fast; float knob; double seconds; };
    const Case cases[] = {
        { true, 0.5f, 0.35 }, { false, 0.5f, 0.95 }, { true, 0.0f, 0.175 }, { false, 1.0f, 1.425 },
    };

    for (const auto& c : cases)
    {
        OrganEngine engine (rate);
        percussionOnly (engine);
        engine.setPercussionFast (c.fast);
        if (c.fast)
            engine.setPercussionFastDecay (c.knob);
        else
            engine.setPercussionSlowDecay (c.knob);

        const auto audio = strike (engine, 60, (int) ((c.seconds + 0.2) * rate));
        const double t0 = 0.03;
        EXPECT_NEAR (impliedDecayTime (audio, t0, c.seconds * 0.5), c.seconds, c.seconds * 0.05)
            << (c.fast ? "fast" : "slow") << " knob " << c.knob;

        // Past the decay time nothing is left but the filters' tails.
        EXPECT_LT (windowRms (audio, c.seconds + 0.1, c.seconds + 0.2), windowRms (audio, t0 - 0.005, t0 + 0.005) * 1.0e-3);
    }
}

TEST (PercussionEngine, NormalIsLouderThanSoftAndFollowsItsKnobs)
{
    auto level = [] (bool soft, float levelKnob, float softKnob, float normKnob)
    {
        OrganEngine engine (rate);
        percussionOnly (engine);
        engine.setPercussionSoft (soft);
        engine.setPercussionLevel (levelKnob);
        engine.setPercussionSoftLevel (softKnob);
        engine.setPercussionNormLevel (normKnob);
        return windowRms (strike (engine, 60, 60 * ms), 0.02, 0.06);
    };

    const double soft = level (true, 0.5f, 0.5f, 0.5f);
    EXPECT_GT (soft, 1.0e-3);
    EXPECT_NEAR (level (false, 0.5f, 0.5f, 0.5f) / soft, 2.0, 0.01);
    EXPECT_NEAR (level (true, 1.0f, 0.5f, 0.5f) / soft, 1.8, 0.01);
    EXPECT_NEAR (level (true, 0.0f, 0.5f, 0.5f) / soft, 0.2, 0.01);
    EXPECT_NEAR (level (true, 0.5f, 1.0f, 0.5f) / soft, 1.5, 0.01);
    EXPECT_NEAR (level (false, 0.5f, 0.5f, 0.0f) / soft, 1.0, 0.01);
}

TEST (PercussionEngine, LegatoDoesNotRetriggerAndReleaseRecharges)
{
    OrganEngine engine (rate);
    percussionOnly (engine);

    // A fresh strike, as reference.
    const double fresh = windowRms (strike (engine, 60, (int) (0.5f * rate)), 0.005, 0.025);

    // A second key while the first is held: no new percussion.
    const double legato = windowRms (strike (engine, 64, 30 * ms), 0.005, 0.025);
    EXPECT_LT (legato, fresh * 1.0e-3);

    // All keys up for 40 ms: the envelope is half way back, heard as its cube (over
    // the window, the fast decay taking it from 0.49 to 0.43 against 0.99 to 0.93).
    engine.noteOff (1, 60, 64);
    engine.noteOff (1, 64, 64);
    render (engine, (int) (0.04f * rate));
    const double half = windowRms (strike (engine, 60, 30 * ms), 0.005, 0.025);
    EXPECT_NEAR (half / fresh, 0.110, 0.015);

    // Up long enough for a full recharge: full level again.
    engine.noteOff (1, 60, 64);
    render (engine, (int) (0.2f * rate));
    const double again = windowRms (strike (engine, 60, 30 * ms), 0.005, 0.025);
    EXPECT_NEAR (again / fresh, 1.0, 0.03);
}

TEST (PercussionEngine, ParadiseSoundsAsLongAsKeysAreHeld)
{
    OrganEngine engine (rate);
    percussionOnly (engine);
    engine.setParadiseMod (true);

    const auto audio = strike (engine, 60, (int) (1.5f * rate));
    const double early = windowRms (audio, 0.1, 0.2);
    EXPECT_GT (early, 1.0e-3);
    EXPECT_NEAR (windowRms (audio, 1.3, 1.4) / early, 1.0, 0.02);

    // At the level of a fresh envelope: 7 ms into a shaped strike the fast decay has
    // taken the envelope to 0.98, heard as 0.94.
    OrganEngine shaped (rate);
    percussionOnly (shaped);
    const auto strikeAudio = strike (shaped, 60, 10 * ms);
    EXPECT_NEAR (windowRms (strikeAudio, 0.006, 0.008) / windowRms (audio, 0.006, 0.008), 0.94, 0.01);
}

TEST (PercussionEngine, OneFootDrawbarIsSilentWhilePercussionIsOn)
{
    OrganEngine engine (rate);
    percussionOnly (engine);
    engine.setUpperDrawbar (d1, 1.0f);

    // After the percussion has died away nothing sounds: the 1' is taken.
    auto audio = strike (engine, 60, (int) (0.6f * rate));
    EXPECT_LT (windowRms (audio, 0.45, 0.6), 1.0e-5);

    // A new 1' value while the percussion is on is kept for later.
    engine.setUpperDrawbar (d1, 0.5f);
    render (engine, 100);

    engine.setPercussion (false);
    render (engine, (int) (0.1f * rate));
    audio = render (engine, (int) (0.3f * rate));
    const double restored = rendered::rms (audio, 0, audio.size());

    // The same key with the 1' at 0.5 and no percussion at all.
    OrganEngine reference (rate);
    percussionOnly (reference);
    reference.setPercussion (false);
    reference.setUpperDrawbar (d1, 0.5f);
    reference.noteOn (1, 60);
    render (reference, (int) (0.1f * rate));
    const auto expected = render (reference, (int) (0.3f * rate));

    EXPECT_GT (restored, 1.0e-3);
    EXPECT_NEAR (restored / rendered::rms (expected, 0, expected.size()), 1.0, 0.02);

    // Key 24's 1' contact is wheel 73.
    const double oneFoot = expectedWheelFrequency (73, rate, 440.0);
    EXPECT_NEAR (peakFrequencyNear (audio, oneFoot, rate), oneFoot, oneFoot * 0.005);
}

TEST (PercussionEngine, NormalVolumeDropsTheRestOfTheUpperManual)
{
    struct Case { bool on; bool soft; float dropKnob; double expected; };
    const Case cases[] = {
        { true, true, 0.5f, 1.0 },
        { true, false, 0.5f, 0.75 },
        { true, false, 0.0f, 0.5 },
        { false, false, 0.5f, 1.0 },
    };

    auto sustainedLevel = [] (bool on, bool soft, float dropKnob)
    {
        OrganEngine engine (rate);
        percussionOnly (engine);
        engine.setUpperDrawbar (d8, 1.0f);
        engine.setPercussion (on);
        engine.setPercussionSoft (soft);
        engine.setPercussionDropOut (dropKnob);
        const auto audio = strike (engine, 60, (int) (1.0f * rate));
        return windowRms (audio, 0.5, 1.0); // after the percussion has decayed
    };

    const double full = sustainedLevel (false, true, 0.5f);
    for (const auto& c : cases)
        EXPECT_NEAR (sustainedLevel (c.on, c.soft, c.dropKnob) / full, c.expected, 0.01)
            << "on " << c.on << " soft " << c.soft << " drop " << c.dropKnob;
}

TEST (PercussionEngine, SwitchingOnWithKeysHeldSoundsTheClick)
{
    // The top key with the "Spinet" wires has neither a 2 2/3' nor a 1' contact, so its
    // percussion input is the percussion click alone: the click must add to the held
    // keys' harmonic contacts, not be replaced by them.
    OrganEngine engine (rate);
    percussionOnly (engine);
    engine.setResistorWires (2);
    engine.setPercussion (false);
    engine.noteOn (1, 96);
    const auto held = render (engine, (int) (0.2f * rate));
    EXPECT_EQ (rendered::peak (held, 0, held.size()), 0.0f);

    engine.setPercussion (true);
    const auto click = render (engine, (int) (0.2f * rate));
    const float clickPeak = rendered::peak (click, 0, 10 * ms);
    EXPECT_GT (clickPeak, 1.0e-4f);
    EXPECT_LT (rendered::peak (click, 100 * ms, click.size()), clickPeak * 1.0e-3f) << "a burst, not a tone";

    // Switched on with no key held: no click.
    OrganEngine idle (rate);
    percussionOnly (idle);
    idle.setResistorWires (2);
    idle.setPercussion (false);
    render (idle, 100);
    idle.setPercussion (true);
    const auto silent = render (idle, 20 * ms);
    EXPECT_EQ (rendered::peak (silent, 0, silent.size()), 0.0f);
}
