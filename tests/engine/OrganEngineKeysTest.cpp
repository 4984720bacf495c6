// Keys of the tonewheel engine: travel and contacts, release, sustain, the pedals with
// their ramps and bass decay, and the coupling of the pedals to the lower manual.

#include "OrganEngineTestHelpers.h"

#include <gtest/gtest.h>

using namespace organtest;

namespace
{
// Samples until the key reaches the bottom of its travel.
int samplesToFullTravel (OrganEngine& engine, int manual, int key)
{
    for (int i = 1; i < 10000; ++i)
    {
        engine.renderSample();
        if (engine.getKeyPosition (manual, key) >= 1.0f)
            return i;
    }
    return -1;
}
} // namespace

TEST (OrganEngineKeys, TravelTimeFollowsTheDrawbarsPulled)
{
    struct Case { float rate; int pulled; int samples; };
    const Case cases[] = {
        { 44100.0f, 0, 210 },  // all in: 1/210 s
        { 44100.0f, 9, 490 },  // all out: 1/90 s
        { 48000.0f, 0, 229 },
        { 48000.0f, 9, 534 },
    };

    for (const auto& c : cases)
    {
        OrganEngine engine (c.rate);
        engine.setPercussion (false); // the upper 1' drawbar sounds only without percussion
        allDrawbarsIn (engine);
        for (int d = 0; d < c.pulled; ++d)
        {
            engine.setUpperDrawbar (d, 0.5f);
            engine.setLowerDrawbar (d, 0.5f);
        }
        engine.renderSample();
        EXPECT_FLOAT_EQ (engine.getTravelSpeed (1), c.pulled == 0 ? 210.0f : 90.0f);

        engine.noteOn (1, 60);
        engine.noteOn (2, 61);
        const int upper = samplesToFullTravel (engine, 1, 24);
        EXPECT_NEAR (upper, c.samples, 1) << c.rate << " " << c.pulled;
        EXPECT_GE (engine.getKeyPosition (2, 25), 1.0f);
    }

    // Partly pulled: the weights of the drawbars out come off 210.
    OrganEngine engine (44100.0f);
    allDrawbarsIn (engine);
    engine.setUpperDrawbar (0, 0.3f); // 16': 15
    engine.setUpperDrawbar (3, 0.3f); // 4': 10
    engine.renderSample();
    EXPECT_FLOAT_EQ (engine.getTravelSpeed (1), 185.0f);
    EXPECT_FLOAT_EQ (engine.getTravelSpeed (2), 210.0f);
}

TEST (OrganEngineKeys, ContactsCloseAtTheirThresholdsAndRamp)
{
    OrganEngine engine (44100.0f);
    const int key = 30;

    for (int d = 0; d < 8; ++d)
    {
        const float t = engine.getContactThreshold (1, key, d);
        EXPECT_GE (t, 0.1f);
        EXPECT_LE (t, 0.9f);
    }
    EXPECT_FLOAT_EQ (engine.getContactThreshold (1, key, 8), 0.1f);

    engine.noteOn (1, 36 + key);
    float previousPosition = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        engine.renderSample();
        const float pos = engine.getKeyPosition (1, key);
        for (int d = 0; d < 9; ++d)
        {
            const float level = engine.getContactLevel (1, key, d);
            const float threshold = engine.getContactThreshold (1, key, d);
            // Open until the key passes the contact's point; closed and ramping after.
            if (pos <= threshold && pos < 1.0f)
            {
                EXPECT_EQ (level, 0.0f) << "sample " << i << " contact " << d;
            }
            if (previousPosition > threshold && previousPosition < 1.0f)
            {
                EXPECT_GT (level, 0.0f) << "sample " << i << " contact " << d;
            }
        }
        previousPosition = pos;
    }

    // Fully down, every contact has reached its level (0.95 ms ramps).
    for (int d = 0; d < 9; ++d)
        EXPECT_GE (engine.getContactLevel (1, key, d), 1.0f - 1.0e-5f) << d;

    // Released: the key rises in 14..20 ms and the contacts open.
    engine.noteOff (1, 36 + key, 100);
    render (engine, (int) (44100 * 0.013));
    EXPECT_GT (engine.getKeyPosition (1, key), 0.0f);
    render (engine, (int) (44100 * 0.008));
    EXPECT_EQ (engine.getKeyPosition (1, key), 0.0f);
    for (int d = 0; d < 9; ++d)
        EXPECT_LE (engine.getContactLevel (1, key, d), 0.0f) << d;
}

TEST (OrganEngineKeys, ARepressedKeyResumesFromWhereItIs)
{
    OrganEngine engine (44100.0f);
    engine.noteOn (2, 50);
    render (engine, 600);
    engine.noteOff (2, 50, 64);
    render (engine, 200);
    const float midway = engine.getKeyPosition (2, 14);
    EXPECT_GT (midway, 0.0f);
    EXPECT_LT (midway, 1.0f);

    engine.noteOn (2, 50);
    engine.renderSample();
    EXPECT_GT (engine.getKeyPosition (2, 14), midway);
}

TEST (OrganEngineKeys, NotesAndManualsOutsideTheirRangesChangeNothing)
{
    OrganEngine engine (44100.0f);
    const std::pair<int, int> outside[] = { { 1, 35 }, { 1, 97 }, { 2, 0 }, { 2, 127 }, { 0, 60 }, { 4, 60 }, { -1, 60 }, { 3, 200 } };
    for (auto [manual, note] : outside)
    {
        engine.noteOn (manual, note);
        engine.noteOff (manual, note, 64);
    }
    for (auto [manual, note] : outside)
        engine.noteOn (manual, note);

    render (engine, 1000);
    EXPECT_EQ (engine.getVoiceCount(), 0);
    EXPECT_FALSE (engine.areKeysHeld());
    for (int m = 1; m <= 3; ++m)
        for (int k = 0; k < 61; ++k)
        {
            EXPECT_FALSE (engine.isKeyActive (m, k));
            EXPECT_EQ (engine.getKeyPosition (m, k), 0.0f);
        }

    // The edges of the compass do play.
    engine.noteOn (1, 36);
    engine.noteOn (2, 96);
    EXPECT_EQ (engine.getVoiceCount(), 2);
    EXPECT_TRUE (engine.areKeysHeld());
}

TEST (OrganEngineKeys, SustainHoldsReleasedKeysUntilItEnds)
{
    OrganEngine engine (44100.0f);
    engine.setSustain (1, true);
    engine.noteOn (1, 60);
    engine.noteOn (1, 64);
    render (engine, 600);
    engine.noteOff (1, 60, 100);
    engine.noteOff (1, 64, 100);
    render (engine, 2000);
    EXPECT_GE (engine.getKeyPosition (1, 24), 1.0f);
    EXPECT_TRUE (engine.isKeyActive (1, 24));

    // Pressed again before the sustain ends: its pending release is cancelled.
    engine.noteOn (1, 64);
    engine.setSustain (1, false);
    EXPECT_FALSE (engine.isKeyActive (1, 24));
    EXPECT_TRUE (engine.isKeyActive (1, 28));
    render (engine, 2000);
    EXPECT_EQ (engine.getKeyPosition (1, 24), 0.0f);
    EXPECT_GE (engine.getKeyPosition (1, 28), 1.0f);

    // Sustain of one manual leaves the other alone.
    engine.setSustain (2, true);
    engine.noteOn (1, 70);
    engine.noteOff (1, 70, 10);
    EXPECT_FALSE (engine.isKeyActive (1, 34));
}

TEST (OrganEngineKeys, PedalRampsAndBassDecay)
{
    OrganEngine engine (44100.0f);
    engine.setPedalDrawbar16 (1.0f);

    // 3 ms attack, 10 ms release.
    engine.noteOn (3, 40);
    render (engine, (int) (44100 * 0.0029));
    EXPECT_LT (engine.getKeyPosition (3, 4), 1.0f);
    render (engine, 10);
    EXPECT_GE (engine.getKeyPosition (3, 4), 1.0f);
    engine.noteOff (3, 40, 64);
    render (engine, (int) (44100 * 0.0095));
    EXPECT_GT (engine.getKeyPosition (3, 4), 0.0f);
    render (engine, 40);
    EXPECT_EQ (engine.getKeyPosition (3, 4), 0.0f);

    // Bass decay 0.5: the last pedal key touched falls over 1 s, the others in 10 ms.
    engine.setBassDecay (0.5f);
    engine.noteOn (3, 38);
    engine.noteOn (3, 43);
    render (engine, 200);
    engine.noteOff (3, 38, 64);
    engine.noteOff (3, 43, 64);
    EXPECT_EQ (engine.getDecayKey(), 7);
    render (engine, 44100 / 2);
    EXPECT_EQ (engine.getKeyPosition (3, 2), 0.0f);
    EXPECT_NEAR (engine.getKeyPosition (3, 7), 0.5f, 0.01f);
    render (engine, 44100 / 2 + 400); // from just past 1, where the attack left it
    EXPECT_EQ (engine.getKeyPosition (3, 7), 0.0f);

    engine.setBassDecay (0.0f);
    engine.renderSample();
    EXPECT_EQ (engine.getDecayKey(), OrganEngine::noDecayKey);

    // Pedal keys above the 25th do not exist.
    engine.noteOn (3, 61);
    render (engine, 500);
    EXPECT_EQ (engine.getKeyPosition (3, 25), 0.0f);
}

TEST (OrganEngineKeys, EveryPedalHeldFallsSilentHoweverItIsLetGo)
{
    // Pedal keys held fully down are summed a group of four at a time without a visit
    // of their own; every way of letting them go must still take them through their
    // release to silence, whole groups and the last group of one key alike.
    enum class LetGo { noteOff, sustainEnds, coupledToLower };
    for (const auto way : { LetGo::noteOff, LetGo::sustainEnds, LetGo::coupledToLower })
    {
        OrganEngine engine (44100.0f);
        engine.setPedalDrawbar16 (0.8f);
        engine.setPedalDrawbar8 (0.8f);
        if (way == LetGo::sustainEnds)
            engine.setSustain (3, true);
        for (int k = 0; k < OrganEngine::numPedalKeys; ++k)
            engine.noteOn (3, OrganEngine::lowestNote + k);
        ASSERT_GT (rms (render (engine, 8000), 4000), 0.01);

        if (way == LetGo::coupledToLower)
            engine.setPedalsToLower (1);
        for (int k = 0; k < OrganEngine::numPedalKeys; ++k)
            engine.noteOff (3, OrganEngine::lowestNote + k, 64);
        if (way == LetGo::sustainEnds)
            engine.setSustain (3, false);

        render (engine, 30000);
        for (int k = 0; k < OrganEngine::numPedalKeys; ++k)
            EXPECT_EQ (engine.getKeyPosition (3, k), 0.0f) << "key " << k << ", way " << (int) way;
        EXPECT_LT (rms (render (engine, 4000)), 1.0e-4) << "way " << (int) way;
    }
}

TEST (OrganEngineKeys, PedalsAreSkippedWhileBothPedalDrawbarsAreIn)
{
    OrganEngine engine (44100.0f);
    engine.noteOn (3, 36);
    render (engine, 1000);
    EXPECT_TRUE (engine.isKeyActive (3, 0));
    EXPECT_EQ (engine.getKeyPosition (3, 0), 0.0f);

    // Pulling a pedal drawbar out lets the held key sound.
    engine.setPedalDrawbar8 (0.5f);
    render (engine, 1000);
    EXPECT_GE (engine.getKeyPosition (3, 0), 1.0f);
    EXPECT_GT (rms (render (engine, 4410)), 1.0e-4);
}

TEST (OrganEngineKeys, PedalsToLowerModes)
{
    struct Case { int mode; int note; bool lowerSounds; bool pedalSounds; };
    const Case cases[] = {
        { 0, 40, true, false },  // "OFF"
        { 1, 40, true, true },   // "Overlay"
        { 2, 40, false, true },  // "Split"
        { 1, 60, true, true },
        { 2, 60, false, true },
        { 2, 61, true, false },  // above the pedal compass, every mode plays the manual
        { 1, 90, true, false },
    };

    for (const auto& c : cases)
    {
        OrganEngine engine (44100.0f);
        engine.setPedalDrawbar16 (1.0f);
        engine.setPedalsToLower (c.mode);
        engine.renderSample();
        EXPECT_EQ (engine.getPedalManual(), c.mode == 0 ? 3 : 2);

        engine.noteOn (2, c.note);
        render (engine, 1000);
        const int k = c.note - 36;
        EXPECT_EQ (engine.getKeyPosition (2, k) >= 1.0f, c.lowerSounds) << c.mode << " " << c.note;
        EXPECT_EQ (k < 25 && engine.getKeyPosition (3, k) >= 1.0f, c.pedalSounds) << c.mode << " " << c.note;

        // The lower manual's note-off releases both.
        engine.noteOff (2, c.note, 64);
        render (engine, 2000);
        EXPECT_EQ (engine.getKeyPosition (2, k), 0.0f);
        if (k < 25)
        {
            EXPECT_EQ (engine.getKeyPosition (3, k), 0.0f);
        }
    }

    // Back to "OFF" releases pedal keys held from the lower manual.
    OrganEngine engine (44100.0f);
    engine.setPedalDrawbar8 (1.0f);
    engine.setPedalsToLower (2);
    engine.renderSample();
    engine.noteOn (2, 45);
    render (engine, 1000);
    EXPECT_GE (engine.getKeyPosition (3, 9), 1.0f);
    engine.setPedalsToLower (0);
    render (engine, 1000);
    EXPECT_EQ (engine.getKeyPosition (3, 9), 0.0f);
    EXPECT_FALSE (engine.isKeyActive (3, 9));
}

TEST (OrganEngineKeys, SustainOfTheLowerManualCoversCoupledPedalsAndPedalSustainReleases)
{
    OrganEngine engine (44100.0f);
    engine.setPedalDrawbar16 (1.0f);
    engine.setPedalsToLower (2);
    engine.renderSample();

    engine.setSustain (2, true);
    engine.noteOn (2, 40);
    render (engine, 500);
    engine.noteOff (2, 40, 64);
    render (engine, 2000);
    EXPECT_GE (engine.getKeyPosition (3, 4), 1.0f);
    engine.setSustain (2, false);
    render (engine, 1000);
    EXPECT_EQ (engine.getKeyPosition (3, 4), 0.0f);

    // Ending the pedal board's own sustain lets go of the pedal keys released under it.
    engine.setPedalsToLower (0);
    engine.renderSample();
    engine.setSustain (3, true);
    engine.noteOn (3, 38);
    render (engine, 500);
    engine.noteOff (3, 38, 64);
    render (engine, 1000);
    EXPECT_GE (engine.getKeyPosition (3, 2), 1.0f);
    engine.setSustain (3, false);
    render (engine, 1000);
    EXPECT_EQ (engine.getKeyPosition (3, 2), 0.0f);
}
