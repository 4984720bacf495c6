// The optimised tonewheel render (held keys summed per wheel, wheel and key sums in lanes)
// against the plain render that takes every key through its own contacts and every wheel
// with its sums in wheel order, each sample.

#include "OrganEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace organtest;

namespace
{
/** A passage on both manuals and the pedals: chords pressed, held, partly released,
    the percussion and drawbars (a pedal one too) moved while keys are held, then
    everything let go. */
std::vector<float> playPassage (bool reference, float rate, const std::vector<int>& pedals)
{
    OrganEngine engine (rate);
    engine.setReferenceRender (reference);
    for (int d = 0; d < 9; ++d)
    {
        engine.setUpperDrawbar (d, d % 3 == 0 ? 1.0f : 0.5f);
        engine.setLowerDrawbar (d, d < 4 ? 0.8f : 0.0f);
    }
    engine.setPedalDrawbar16 (0.7f);
    engine.setPercussion (true);
    engine.setLeakage (0.3f);

    std::vector<float> out;
    auto play = [&] (int samples)
    {
        const auto part = render (engine, samples);
        out.insert (out.end(), part.begin(), part.end());
    };

    for (int note : { 48, 60, 64, 67, 72, 79 })
        engine.noteOn (1, note);
    for (int note : { 41, 53, 57 })
        engine.noteOn (2, note);
    for (int note : pedals)
        engine.noteOn (3, note);
    play (6000);

    engine.setUpperDrawbar (2, 0.2f);
    engine.setPercussionThird (true);
    engine.setPedalDrawbar8 (0.6f);
    play (4000);

    engine.noteOff (1, 64, 80);
    engine.noteOn (1, 84);
    engine.noteOff (2, 53, 30);
    engine.noteOff (3, pedals.back(), 50);
    play (6000);

    for (int note : { 48, 60, 67, 72, 79, 84 })
        engine.noteOff (1, note, 64);
    for (int note : { 41, 57 })
        engine.noteOff (2, note, 64);
    for (int note : pedals)
        engine.noteOff (3, note, 64);
    play (8000);
    return out;
}
} // namespace

TEST (OrganEngineReferenceRender, OptimisedRenderMatchesThePlainOne)
{
    // One pedal key, and keys across the whole pedalboard (several held keys are summed
    // per wheel, one of them let go while the others stay down).
    const std::vector<std::vector<int>> pedalSets { { 41 }, { 36, 37, 41, 43, 45, 48, 50, 55, 58, 60 } };
    for (const auto& pedals : pedalSets)
    {
        for (float rate : { 44100.0f, 48000.0f })
        {
            SCOPED_TRACE (::testing::Message() << pedals.size() << " pedal keys at " << rate);
            const auto fast = playPassage (false, rate, pedals);
            const auto plain = playPassage (true, rate, pedals);
            ASSERT_EQ (fast.size(), plain.size());
            ASSERT_GT (rms (plain), 0.01) << "the passage sounds";

            double worst = 0.0;
            std::size_t worstAt = 0;
            for (std::size_t i = 0; i < fast.size(); ++i)
            {
                const double d = std::abs ((double) fast[i] - (double) plain[i]);
                if (d > worst)
                {
                    worst = d;
                    worstAt = i;
                }
            }
            // Only the order of the additions differs.
            EXPECT_LT (worst, 5.0e-6) << "at sample " << worstAt << " of " << rate;
        }
    }
}

TEST (OrganEngineReferenceRender, WheelsMatchTheWheelByWheelRender)
{
    // The strongest crosstalk, at both ends of its shape: a leakage or top-wheel term read
    // from the wrong wheel or sample would show far above the rounding of reordered sums.
    for (float shape : { 0.0f, 1.0f })
    {
        OrganEngine fast (44100.0f), plain (44100.0f);
        plain.setReferenceRender (true);
        for (auto* engine : { &fast, &plain })
        {
            engine->setCrosstalk (1.0f);
            engine->setCrosstalkShape (shape);
        }

        double worst = 0.0, largest = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            fast.renderSample();
            plain.renderSample();
            for (int w = 1; w <= 91; ++w)
            {
                worst = std::max (worst, std::abs ((double) fast.getWheelOut (w) - (double) plain.getWheelOut (w)));
                largest = std::max (largest, std::abs ((double) plain.getWheelOut (w)));
            }
        }
        ASSERT_GT (largest, 1.0e-3);
        EXPECT_LT (worst, 1.0e-6 * largest) << "shape " << shape;
    }
}

TEST (OrganEngineReferenceRender, EightLanePathsGiveTheSameSamplesToTheBit)
{
    // The wide paths (wheels two groups at a time, the held keys' sums in one pass) are
    // chosen by the processor at run time; the four-lane ones are what every other
    // machine plays. Both must give the same samples, not merely close ones: every key
    // of both manuals and the pedals, then chords over them, then the release, with the
    // percussion, strong crosstalk and leakage all sounding.
    if (! OrganEngine::processorRunsWideLanes())
        GTEST_SKIP() << "this processor has no eight-lane instructions";

    auto play = [] (bool wide)
    {
        OrganEngine engine (44100.0f);
        engine.setWideLanes (wide);
        EXPECT_EQ (engine.usesWideLanes(), wide);
        for (int d = 0; d < 9; ++d)
        {
            engine.setUpperDrawbar (d, d % 2 == 0 ? 1.0f : 0.4f);
            engine.setLowerDrawbar (d, d < 5 ? 0.7f : 0.2f);
        }
        engine.setPedalDrawbar16 (0.8f);
        engine.setPedalDrawbar8 (0.5f);
        engine.setPercussion (true);
        engine.setLeakage (0.4f);
        engine.setCrosstalk (0.8f);

        std::vector<float> out;
        auto keep = [&] (int samples) { const auto part = render (engine, samples); out.insert (out.end(), part.begin(), part.end()); };
        for (int note = 36; note <= 96; ++note)
        {
            engine.noteOn (1, note);
            engine.noteOn (2, note);
        }
        for (int note = 36; note < 61; ++note)
            engine.noteOn (3, note);
        keep (3000);
        for (int note = 36; note <= 96; note += 2)
            engine.noteOff (1, note, 90);
        engine.setUpperDrawbar (3, 0.0f);
        engine.noteOff (3, 60, 70); // the held pedals' wheels no longer whole pairs of groups
        keep (3000);
        for (int note = 36; note <= 96; ++note)
        {
            engine.noteOff (1, note, 40);
            engine.noteOff (2, note, 40);
        }
        for (int note : { 48, 55, 60, 64, 67 })
            engine.noteOn (1, note);
        keep (3000);
        return out;
    };

    const auto wide = play (true);
    const auto narrow = play (false);
    ASSERT_EQ (wide.size(), narrow.size());
    ASSERT_GT (rms (narrow), 0.01);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < wide.size(); ++i)
        differing += std::memcmp (&wide[i], &narrow[i], sizeof (float)) != 0 ? 1 : 0;
    EXPECT_EQ (differing, 0u) << "of " << wide.size() << " samples";
}
