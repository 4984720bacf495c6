/*
 * Checks the legacy engine's parameter table through setParameter, getParameter and controller
 * messages given to send. A new engine must hold its default registration and controller map. Each
 * controller passes through the map rows that match it, is scaled to 0..1 and lands in one
 * parameter, and setting a parameter at once updates derived state such as drawbar levels, preset
 * keys, vibrato type, percussion gains, rotor ramps and output gains. Each test builds its own
 * engine with makeEngine, so none depends on another's changes.
 */
#include "engine/LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace legacytest;

namespace
{
    // Read the derived level of drawbar d (0..8), after preset and drawbar factor, not the raw
    // parameter.
    float upper (const LegacyOrganEngine& e, int d) { return e.upperLevels[d]; }
    float lower (const LegacyOrganEngine& e, int d) { return e.lowerLevels[d]; }
}

TEST (LegacyParameters, NewEngineHoldsItsDefaultRegistration)
{
    auto e = makeEngine();

    // Key 11 selects the B set on both manuals; controller 49 at 0 moves the upper one to key 10,
    // the A set.
    EXPECT_EQ (e->upperPresetKey, 11);
    EXPECT_EQ (e->lowerPresetKey, 11);

    // Expected levels carry per-drawbar factors: drawbar 2 is scaled by 1.05, 3 by 0.91 and 4 by
    // 0.92, as the A set expectations in PresetKeys also show.
    const float upperExpected[9] = { 1.0f, 1.0f, 1.05f, 0.91f, 0, 0, 0, 0, 0 };
    const float lowerExpected[9] = { 0, 0, 0.5625f * 1.05f, 0.5625f * 0.91f, 0.0625f * 0.92f, 0, 0, 0, 0 };
    for (int d = 0; d < 9; ++d)
    {
        EXPECT_FLOAT_EQ (upper (*e, d), upperExpected[d]) << "upper drawbar " << d;
        EXPECT_FLOAT_EQ (lower (*e, d), lowerExpected[d]) << "lower drawbar " << d;
    }

    EXPECT_FLOAT_EQ (e->pedal16Level, 0.7225f);
    EXPECT_FLOAT_EQ (e->pedal8Level, 0.015625f);
    EXPECT_EQ (e->percussionOn, 0);
    EXPECT_EQ (e->vibratoType, 5);
    EXPECT_EQ (e->stopFlag, 0);
    EXPECT_FLOAT_EQ (e->hornTarget, 0.0765f);
    EXPECT_FLOAT_EQ (e->drumTarget, 0.072f);
    EXPECT_EQ (e->getLegacyRotary()->speedSelect, 1);
    EXPECT_TRUE (e->rotaryOn);
    EXPECT_EQ (e->rotaryModel, 1);
    // A 14 ms contact spread is (int) 617.4 = 617 samples.
    EXPECT_EQ (e->keyContactSpread, (int) (44100.0f * 0.001f * 14.0f));

    // Default rows carry channel 0, which the routing test shows accepting any channel, the full
    // 0..127 range and no inversion.
    for (int i = 0; i < legacyNumControllerRows; ++i)
    {
        EXPECT_EQ (e->ccMap[i].controller, legacyDefaultControllers[i].controller) << "row " << i;
        EXPECT_EQ (e->ccMap[i].channel, 0);
        EXPECT_EQ (e->ccMap[i].minimum, 0);
        EXPECT_EQ (e->ccMap[i].maximum, 127);
        EXPECT_EQ (e->ccMap[i].invert, 0);
    }

    // Rows 56..58 were repaired by the rotor ramps before the defaults arrived, and the
    // defaults then replaced the repairs.
    for (int i = 0; i < legacyNumControllerRows; ++i)
        EXPECT_FLOAT_EQ (e->getParameter (i), legacyParameterDefaults[i]) << "parameter " << i;

    // Index 72 reads 440, while -1 and 73 read 0, so the readable indices are 0..72.
    EXPECT_FLOAT_EQ (e->getParameter (72), 440.0f);
    EXPECT_EQ (e->getParameter (-1), 0.0f);
    EXPECT_EQ (e->getParameter (73), 0.0f);
}

TEST (LegacyParameters, ControllerMapRowsReachTheirParameters)
{
    struct Row { int controller; int channel; int value; int index; };
    // Each row sends one controller on a 1-based channel and expects value/127 in the parameter at
    // index; channel 16 becomes status 0xBF.
    const Row rows[] = {
        { 12, 1, 64, 9 }, { 20, 1, 127, 17 }, { 21, 2, 10, 29 }, { 29, 16, 99, 37 },
        { 33, 3, 50, 18 }, { 35, 1, 127, 19 }, { 70, 1, 0, 41 }, { 71, 1, 127, 42 },
        { 72, 1, 127, 43 }, { 31, 1, 127, 44 }, { 30, 1, 127, 45 }, { 75, 1, 100, 47 },
        { 11, 1, 90, 49 }, { 67, 1, 0, 50 }, { 76, 1, 30, 51 }, { 78, 1, 40, 52 },
        { 1, 1, 127, 55 }, { 93, 1, 64, 62 }, { 90, 1, 20, 63 }, { 10, 1, 5, 67 },
        { 7, 1, 100, 68 }, { 56, 1, 60, 69 },
    };

    auto e = makeEngine();
    for (const auto& r : rows)
    {
        send (*e, 0xB0 | (r.channel - 1), r.controller, r.value);
        EXPECT_FLOAT_EQ (e->getParameter (r.index), (float) r.value / 127.0f) << "controller " << r.controller;
    }

    // A few of the effects those rows carry.
    EXPECT_FLOAT_EQ (upper (*e, 0), (64.0f / 127.0f) * (64.0f / 127.0f)); // B set in force
    // Output volume is the value squared times 0.8: 100 gives about 0.496.
    EXPECT_FLOAT_EQ (e->outputVolume, (100.0f / 127.0f) * (100.0f / 127.0f) * 0.8f);
    // The volume pedal reads the curve at the raw controller value, 90.
    EXPECT_FLOAT_EQ (e->volumePedalGain, e->volumeCurve[90]);
    // The click level is linear in its value: 100/127 × 0.45 ≈ 0.354.
    EXPECT_FLOAT_EQ (e->clickLevel, (100.0f / 127.0f) * 0.45f);
    EXPECT_FALSE (e->overdriveOn);
    EXPECT_TRUE (e->upperVibratoOn);
    EXPECT_TRUE (e->lowerVibratoOn);
    EXPECT_EQ (e->percussionHarmonic, 1);
    EXPECT_EQ (e->getLegacyRotary()->speedSelect, 2);
    // Parameter 69 at 60/127 is enough to switch the string bass on.
    EXPECT_TRUE (e->stringBassOn);

    // Controllers 0 and 121 never reach the map; unmapped controllers change nothing.
    const float before = e->getParameter (9);
    send (*e, 0xB0, 0, 5);
    send (*e, 0xB0, 121, 5);
    send (*e, 0xB0, 100, 5);
    EXPECT_FLOAT_EQ (e->getParameter (9), before);
}

TEST (LegacyParameters, ControllerMapRangesInversionAndSeveralRows)
{
    auto e = makeEngine();

    // Channel 1 here matches status 0xB0. Value 60 in 20..100 maps to (int)(40 × 127/80) = (int)
    // 63.5 = 63, read back as 63/127.
    e->ccMap[9] = { 1, 12, 20, 100, 0 };
    send (*e, 0xB0, 12, 60);
    EXPECT_FLOAT_EQ (e->getParameter (9), (float) (int) (40.0f * (127.0f / 80.0f)) / 127.0f);

    const float scaled = e->getParameter (9);
    send (*e, 0xB0, 12, 10);  // below the range
    send (*e, 0xB1, 12, 60);  // other channel
    EXPECT_FLOAT_EQ (e->getParameter (9), scaled);

    // Inverted, the top of the range, 100, maps to 0.
    e->ccMap[9].invert = 1;
    send (*e, 0xB0, 12, 100);
    EXPECT_FLOAT_EQ (e->getParameter (9), 0.0f);

    // Two rows on one controller both act.
    e->ccMap[9] = { 0, 12, 0, 127, 0 };
    // Channel 0 accepts any channel; both rows naming controller 12 receive 127.
    e->ccMap[10].controller = 12;
    send (*e, 0xB0, 12, 127);
    EXPECT_FLOAT_EQ (e->getParameter (9), 1.0f);
    EXPECT_FLOAT_EQ (e->getParameter (10), 1.0f);

    // A row with an empty range ends the visit: the row after it is left alone.
    e->ccMap[9] = { 0, 12, 100, 20, 0 };
    // Row 9's minimum lies above its maximum, which ends the scan, so row 10 keeps 1.0.
    send (*e, 0xB0, 12, 50);
    EXPECT_FLOAT_EQ (e->getParameter (10), 1.0f);

    // A single accepted value reads as 0 instead of dividing by nothing.
    e->ccMap[9] = { 0, 12, 40, 40, 0 };
    // Minimum equal to maximum leaves a zero span; clearing row 10's controller keeps it out of
    // this check.
    e->ccMap[10].controller = 0;
    send (*e, 0xB0, 12, 40);
    EXPECT_FLOAT_EQ (e->getParameter (9), 0.0f);
}

TEST (LegacyParameters, PresetKeys)
{
    auto e = makeEngine();

    // Controller 49: 0 selects the A set, 127 the B set, values between nothing.
    send (*e, 0xB0, 49, 0);
    // In the A set each upper level is the raw 1.0 times a drawbar factor: 1.0 for drawbars 0 and
    // 1, 1.05, 0.91, then 0.92 up to drawbar 7 and 0.9 for drawbar 8.
    EXPECT_EQ (e->upperPresetKey, 10);
    for (int d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (upper (*e, d), 1.0f * (d == 2 ? 1.05f : d == 3 ? 0.91f : d == 8 ? 0.9f : d <= 1 ? 1.0f : 0.92f));

    // Values from 1 to 126 in steps of 25 leave the key where it was.
    for (int v = 1; v < 127; v += 25)
    {
        send (*e, 0xB0, 49, v);
        EXPECT_EQ (e->upperPresetKey, 10) << v;
    }

    send (*e, 0xB0, 49, 127);
    EXPECT_EQ (e->upperPresetKey, 11);
    // The B set's drawbar 4 is 0 by default, unlike the A set's 0.92.
    EXPECT_FLOAT_EQ (upper (*e, 4), 0.0f);

    // Controller 12 moves the B set's 16' and, with key 11 in force, its level at once.
    send (*e, 0xB0, 12, 0);
    EXPECT_FLOAT_EQ (upper (*e, 0), 0.0f);

    // Key 0 silences the upper drawbars.
    e->setParameter (38, 0.0f);
    // Parameter 38 picks the upper preset key as the value times 11, truncated; 0 gives key 0.
    EXPECT_EQ (e->upperPresetKey, 0);
    for (int d = 0; d < 9; ++d)
        EXPECT_FLOAT_EQ (upper (*e, d), 0.0f);

    // A registration string: key 3 of the upper manual is "008740000"; the parameters stay.
    const float b8 = e->getParameter (11);
    // 3.5/11 × 11 = 3.5 truncates to key 3; exactly 3/11 could multiply back to just under 3. The
    // expected levels match each digit over 8, squared, with no drawbar factor: 8 gives 1, 7 gives
    // 0.765625, 4 gives 0.25.
    e->setParameter (38, 3.5f / 11.0f);
    EXPECT_EQ (e->upperPresetKey, 3);
    EXPECT_FLOAT_EQ (upper (*e, 2), 1.0f);
    EXPECT_FLOAT_EQ (upper (*e, 3), 0.765625f);
    EXPECT_FLOAT_EQ (upper (*e, 4), 0.25f);
    EXPECT_FLOAT_EQ (upper (*e, 5), 0.0f);
    // The string writes levels only; drawbar parameter 11 keeps its value.
    EXPECT_FLOAT_EQ (e->getParameter (11), b8);

    // Key 9 of the lower manual is "427866244".
    e->setParameter (39, 9.5f / 11.0f);
    EXPECT_EQ (e->lowerPresetKey, 9);
    EXPECT_FLOAT_EQ (lower (*e, 0), 0.25f);
    EXPECT_FLOAT_EQ (lower (*e, 3), 1.0f);

    // A value beyond key 11 leaves the levels alone.
    e->setParameter (38, 1.2f);
    // 1.2 × 11 = 13.2 stores key 13, which has no registration, so the levels stay those of key 3.
    EXPECT_EQ (e->upperPresetKey, 13);
    EXPECT_FLOAT_EQ (upper (*e, 3), 0.765625f);
}

TEST (LegacyParameters, VibratoTypeBoundaries)
{
    auto e = makeEngine();

    struct Case { int controller; int type; };
    const Case viaController[] = {
        { 0, 0 }, { 20, 0 }, { 21, 1 }, { 41, 1 }, { 42, 2 }, { 62, 2 }, { 63, 3 },
        { 83, 3 }, { 84, 4 }, { 107, 4 }, { 108, 5 }, { 127, 5 },
    };
    for (const auto& c : viaController)
    {
        // The starting type differs from the expected one, so a value that leaves the type
        // untouched cannot pass.
        e->vibratoType = c.type == 0 ? 3 : 0;
        // The expected types change at controller values 21, 42, 63, 84 and 108.
        send (*e, 0xB0, 73, c.controller);
        EXPECT_EQ (e->vibratoType, c.type) << "controller value " << c.controller;
    }

    struct ParamCase { float v; int start; int type; };
    const ParamCase viaParameter[] = {
        { 0.4f, 3, 3 }, { 0.2f, 3, 3 }, { 0.6f, 1, 1 }, { 0.8f, 1, 1 }, { 0.0f, 2, 2 },
        { -0.5f, 2, 2 }, { 0.1f, 4, 0 }, { 0.3f, 0, 1 }, { 0.5f, 0, 2 }, { 0.7f, 0, 3 },
        { 0.9f, 0, 4 }, { 0.99f, 0, 4 }, { 0.995f, 0, 5 }, { 1.0f, 0, 5 }, { 3.0f, 0, 5 },
    };
    for (const auto& c : viaParameter)
    {
        // Some values, such as 0.4 from type 3 or 0.0 from type 2, keep the type already set, so
        // each case fixes the start; from type 0, 0.995 and above give 5 while 0.99 still gives 4.
        e->vibratoType = c.start;
        e->setParameter (46, c.v);
        EXPECT_EQ (e->vibratoType, c.type) << "value " << c.v;
    }
}

TEST (LegacyParameters, PercussionFollowsThePresetKey)
{
    auto e = makeEngine();
    // The raised 1' drawbar gives the load that percussion later reduces.
    e->setParameter (17, 1.0f); // upper B 1'
    const float loadWithOneFoot = e->upperLoad;

    send (*e, 0xB0, 49, 0); // A set
    e->setParameter (40, 1.0f);
    // In the A set the percussion switch is stored but has no effect.
    EXPECT_EQ (e->percussionOn, 0);

    send (*e, 0xB0, 49, 127); // B set: the stored switch value applies again
    EXPECT_EQ (e->percussionOn, 1);
    // Percussion lowers the load by 0.1 times the 1' level of 0.9, and the drop follows as 1 −
    // 0.25 × load.
    EXPECT_FLOAT_EQ (e->upperLoad, loadWithOneFoot - 0.1f * 0.9f);
    EXPECT_FLOAT_EQ (e->upperDrop, 1.0f - 0.25f * e->upperLoad);

    // Soft and normal volume.
    e->setParameter (41, 1.0f);
    EXPECT_FLOAT_EQ (e->percussionMultiplier, 2.0f);
    EXPECT_FLOAT_EQ (e->percussionGain, 1.0f);
    e->setParameter (41, 0.2f);
    EXPECT_FLOAT_EQ (e->percussionMultiplier, 3.8f);
    EXPECT_FLOAT_EQ (e->percussionGain, 0.76f);

    e->setParameter (42, 1.0f);
    // Decay 1 means 0.2 s and 0 means 0.7 s; the step is one over that many samples, 1/8820 and
    // 1/30870.
    EXPECT_FLOAT_EQ (e->percussionDecayStep, 1.0f / (44100.0f * 0.2f));
    e->setParameter (42, 0.0f);
    EXPECT_FLOAT_EQ (e->percussionDecayStep, 1.0f / (44100.0f * 0.7f));

    // The harmonic indexes a two-entry source: values beyond are held to it.
    e->setParameter (43, 7.0f);
    EXPECT_EQ (e->percussionHarmonic, 1);
    e->setParameter (43, -3.0f);
    EXPECT_EQ (e->percussionHarmonic, 0);

    e->setParameter (40, 0.0f);
    EXPECT_EQ (e->percussionOn, 0);
    // Switching percussion off restores gain 1 and the full upper load.
    EXPECT_FLOAT_EQ (e->percussionGain, 1.0f);
    EXPECT_FLOAT_EQ (e->upperLoad, loadWithOneFoot);
}

TEST (LegacyParameters, ClickTypeVolumeCurveAndOutputSettings)
{
    auto e = makeEngine();

    struct ClickCase { float v; float cutoff; float q; };
    // Only two filter settings result: 1.0, 1.5 and 3.0 give cutoff 0.08 and Q 0.7, while 0, 2 and
    // −4 give 0.25 and 0.6.
    const ClickCase clicks[] = { { 1.0f, 0.08f, 0.7f }, { 3.0f, 0.08f, 0.7f }, { 2.0f, 0.25f, 0.6f },
                                 { 1.5f, 0.08f, 0.7f }, { 0.0f, 0.25f, 0.6f }, { -4.0f, 0.25f, 0.6f } };
    for (const auto& c : clicks)
    {
        e->setParameter (71, c.v);
        EXPECT_FLOAT_EQ (e->clickCutoff, c.cutoff) << c.v;
        EXPECT_FLOAT_EQ (e->clickResonance, c.q) << c.v;
    }

    // The 128-entry curve never falls, running from about 0.138 to exactly 1.
    EXPECT_NEAR (e->volumeCurve[0], 0.138f, 0.0005f);
    EXPECT_FLOAT_EQ (e->volumeCurve[127], 1.0f);
    for (int i = 1; i < 128; ++i)
        EXPECT_GE (e->volumeCurve[i], e->volumeCurve[i - 1]);

    // The curve is indexed by the value: values beyond 0..1 are held to its ends.
    e->setParameter (49, 0.0f);
    EXPECT_FLOAT_EQ (e->volumePedalGain, e->volumeCurve[0]);
    // 40 is held to the top entry, 1.0; −2 to the bottom.
    e->setParameter (49, 40.0f);
    EXPECT_FLOAT_EQ (e->volumePedalGain, 1.0f);
    e->setParameter (49, -2.0f);
    EXPECT_FLOAT_EQ (e->volumePedalGain, e->volumeCurve[0]);

    e->setParameter (64, 0.0f);
    // Parameter 64 moves mid gain from 0.5 to 0.4 and side gain from 0 to 0.6 across its range.
    EXPECT_FLOAT_EQ (e->midGain, 0.5f);
    EXPECT_FLOAT_EQ (e->sideGain, 0.0f);
    e->setParameter (64, 1.0f);
    EXPECT_FLOAT_EQ (e->midGain, 0.4f);
    EXPECT_FLOAT_EQ (e->sideGain, 0.6f);

    e->setParameter (62, 1.0f);
    // The microphone exponent runs from 1 to 4 over the parameter; at 1 the horn level is 0.2.
    EXPECT_FLOAT_EQ (e->getLegacyRotary()->micExponent, 4.0f);
    EXPECT_FLOAT_EQ (e->getLegacyRotary()->hornLevel, 0.2f);
    e->setParameter (62, 0.0f);
    EXPECT_FLOAT_EQ (e->getLegacyRotary()->micExponent, 1.0f);

    e->setParameter (63, 0.25f);
    // At 0.25 the horn balance is 0.5 while the drum stays at 1, and the rotary's horn gain is
    // 0.55.
    EXPECT_FLOAT_EQ (e->hornBalance, 0.5f);
    EXPECT_FLOAT_EQ (e->drumBalance, 1.0f);
    EXPECT_FLOAT_EQ (e->getLegacyRotary()->hornGain, 0.55f);

    e->setParameter (48, 8.9f);
    // 8.9 gives 352 samples, the 8 ms spread, not a spread scaled by 8.9.
    EXPECT_EQ (e->keyContactSpread, (int) (44100.0f * 0.001f * 8.0f));

    e->setParameter (69, 1.0f);
    EXPECT_TRUE (e->stringBassOn);
    // The string bass step covers a unit range in 2 × 44100 = 88200 samples.
    EXPECT_FLOAT_EQ (e->stringBassStep, 1.0f / (2.0f * 44100.0f));
    e->setParameter (69, 0.0f);
    EXPECT_FALSE (e->stringBassOn);
}

TEST (LegacyParameters, IndicesOutsideTheSetAndNonFiniteValuesAreIgnored)
{
    auto e = makeEngine();
    const float volume = e->outputVolume;

    // Indices outside 0..72 and non-finite values leave every parameter and derived value alone.
    for (int index : { -1, 73, 1000, -100000 })
        e->setParameter (index, 0.3f);
    e->setParameter (68, std::nanf (""));
    e->setParameter (68, INFINITY);

    EXPECT_FLOAT_EQ (e->outputVolume, volume);
    // 0.7 is parameter 68's default, the parameter that sets outputVolume.
    EXPECT_FLOAT_EQ (e->getParameter (68), 0.7f);
    EXPECT_FLOAT_EQ (e->getParameter (72), 440.0f);
}

TEST (LegacyParameters, RotorRampsAtBothRates)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        auto e = makeEngine (rate);
        // Each ramp spans slow to fast target over (int) rate × time × 10 + 1 samples, with time
        // 0.12 for the horn and 0.8 for the drum.
        const float hornStep = (0.66f - 0.0765f) / ((float) (int) rate * 0.12f * 10.0f + 1.0f);
        const float drumStep = (0.62f - 0.072f) / ((float) (int) rate * 0.8f * 10.0f + 1.0f);
        EXPECT_FLOAT_EQ (e->hornStep, hornStep) << rate;
        EXPECT_FLOAT_EQ (e->drumStep, drumStep) << rate;
    }

    auto e = makeEngine();
    // At 44100 the horn step is 0.5835 / 52921 ≈ 1.103e-5 and the drum step 0.548 / 352801 ≈
    // 1.553e-6.
    EXPECT_NEAR (e->hornStep, 1.1e-5f, 0.01e-5f);
    EXPECT_NEAR (e->drumStep, 1.55e-6f, 0.01e-6f);

    // Horn slow above horn fast is repaired at the next speed change: no horn ramp.
    e->setParameter (56, 0.9f);
    e->setParameter (55, 1.0f);
    // Setting the speed clamps the horn slow value down to the fast 0.66, leaving no distance to
    // ramp, so the step is 0.
    EXPECT_FLOAT_EQ (e->getParameter (56), 0.66f);
    EXPECT_FLOAT_EQ (e->hornStep, 0.0f);
    EXPECT_FLOAT_EQ (e->hornTarget, 0.66f);
}
