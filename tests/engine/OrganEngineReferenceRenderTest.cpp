// The optimised tonewheel render (held keys summed per wheel, sums in lanes) against the
// plain render that takes every key through its own contacts each sample.

#include "OrganEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace organtest;

namespace
{
/** A passage on both manuals and the pedals: chords pressed, held, partly released,
    the percussion and a drawbar moved while keys are held, then everything let go. */
std::vector<float> playPassage (bool reference, float rate)
{
    OrganEngine engine (rate);
    engine.setReferenceKeyRender (reference);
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
    engine.noteOn (3, 41);
    play (6000);

    engine.setUpperDrawbar (2, 0.2f);
    engine.setPercussionThird (true);
    play (4000);

    engine.noteOff (1, 64, 80);
    engine.noteOn (1, 84);
    engine.noteOff (2, 53, 30);
    play (6000);

    for (int note : { 48, 60, 67, 72, 79, 84 })
        engine.noteOff (1, note, 64);
    for (int note : { 41, 57 })
        engine.noteOff (2, note, 64);
    engine.noteOff (3, 41, 64);
    play (8000);
    return out;
}
} // namespace

TEST (OrganEngineReferenceRender, OptimisedRenderMatchesThePlainOne)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto fast = playPassage (false, rate);
        const auto plain = playPassage (true, rate);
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
