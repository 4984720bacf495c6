// Random registrations: every value within its range, the playing state fixed, and a
// fresh sound from each generator.

#include "ui/editor/SoundRandomizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

TEST (SoundRandomizer, ValuesStayInTheirRangesAndThePlayingStateIsFixed)
{
    // Controls every registration must write with exactly these values. The if-chain below checks
    // this map first, so an id here is never checked against the limits table.
    const std::map<juce::String, float> fixed {
        { "btn_Split", 0.0f }, { "cmb_UpperOctave", 0.5f }, { "cmb_LowerOctave", 0.5f }, { "cmb_UpperPreset", 1.0f },
        { "cmb_LowerPreset", 1.0f }, { "sld_Swell", 1.0f }, { "btn_TabVolume", 1.0f },
    };
    std::map<juce::String, std::pair<float, float>> limited;
    for (const auto& l : SoundRandomizer::limits())
        limited[l.controlId] = { l.lowest, l.highest };

    // Counts draws where sld_Bass equals 0.35f or 0.65f exactly, so a bound has to be written as
    // that very float.
    int bassAtABound = 0;
    std::map<float, int> chorusSteps;
    // With 4000 draws the standard deviation of a 70 % share is sqrt(0.7·0.3/4000) ≈ 0.0072, so
    // the 0.03 margin is about four deviations.
    constexpr int runs = 4000;

    for (int seed = 1; seed <= runs; ++seed)
    {
        juce::Random random (seed);
        const auto writes = SoundRandomizer::makeRegistration (random);
        // 36 drawbar writes, four sets of nine, and 22 more, for 58 in all.
        ASSERT_EQ (writes.size(), 36u + 6u + 2u + 7u + 7u);

        // The drawbars come first, B sets before A sets.
        EXPECT_EQ (writes[0].controlId, "sld_db_up_b1");
        // Drawbar n of the k-th set sits at index 4·(n−1)+k, so index 3 is the first drawbar of
        // the fourth set and index 35 its ninth.
        EXPECT_EQ (writes[3].controlId, "sld_db_lo_a1");
        EXPECT_EQ (writes[35].controlId, "sld_db_lo_a9");

        for (const auto& w : writes)
        {
            ASSERT_GE (w.value, 0.0f) << w.controlId;
            ASSERT_LE (w.value, 1.0f) << w.controlId;

            if (auto f = fixed.find (w.controlId); f != fixed.end())
                EXPECT_EQ (w.value, f->second) << w.controlId;
            else if (auto l = limited.find (w.controlId); l != limited.end())
            {
                EXPECT_GE (w.value, l->second.first) << w.controlId;
                EXPECT_LE (w.value, l->second.second) << w.controlId;
            }
            else if (w.controlId.startsWith ("btn_Tab"))
                EXPECT_TRUE (w.value == 0.0f || w.value == 1.0f) << w.controlId;
            else if (w.controlId == "sld_VibratoChorus")
            {
                // The value times 5 must be a whole number, for example 0.6 → 3.0, giving the six
                // steps 0, 0.2 … 1.0 as map keys.
                EXPECT_NEAR (w.value * 5.0f, std::round (w.value * 5.0f), 1.0e-5f);
                ++chorusSteps[w.value];
            }
            else if (w.controlId == "sld_RotarySwitch")
                EXPECT_TRUE (w.value == 0.0f || w.value == 0.5f || w.value == 1.0f);

            if (w.controlId == "sld_Bass" && (w.value == 0.35f || w.value == 0.65f))
                ++bassAtABound;
        }
    }

    // The bass is held at one of its bounds for 70 % of the draws.
    EXPECT_NEAR ((double) bassAtABound / runs, 0.7, 0.03);
    // All six vibrato/chorus types turn up, the two ends about half as often.
    ASSERT_EQ (chorusSteps.size(), 6u);
    // begin() is the lowest step (an end) at 10 %, and the next is an inner step at 20 %: two ends
    // at 10 % plus four inner steps at 20 % add up to 100 %.
    EXPECT_NEAR ((double) chorusSteps.begin()->second / runs, 0.1, 0.02);
    EXPECT_NEAR ((double) std::next (chorusSteps.begin())->second / runs, 0.2, 0.03);
}

TEST (SoundRandomizer, DifferentGeneratorsGiveDifferentSoundsAndTheSameSeedTheSame)
{
    // a and c share seed 11 and must give identical values, while b with seed 12 gives a different
    // draw.
    juce::Random a (11), b (12), c (11);
    const auto first = SoundRandomizer::makeRegistration (a);
    const auto second = SoundRandomizer::makeRegistration (b);
    const auto again = SoundRandomizer::makeRegistration (c);

    int differences = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].controlId, second[i].controlId);
        EXPECT_EQ (first[i].value, again[i].value);
        differences += first[i].value != second[i].value ? 1 : 0;
    }
    // The seven fixed controls can never differ, so at most 51 of the 58 writes can. More than 30
    // differences shows that most free values changed.
    EXPECT_GT (differences, 30);
}
