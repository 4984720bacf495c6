// The engine's output and the vibrato scanner run two lowpasses side by side; each must
// give exactly the samples of its own ResonantLowpass, whatever the coefficients and the
// inputs, and one left out of a step must keep its states.

#include "engine/dsp/ResonantLowpass.h"
#include "engine/tonewheel/TwinLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }
}

TEST (TwinLowpass, EachLaneGivesItsOwnFilterToTheBit)
{
    struct Case { float f0, q0, f1, q1; };
    const Case cases[] = {
        { 0.006f, 0.3f, 0.55f, 0.3f },     // the output's pair
        { 0.0001f, 0.0f, 0.9999f, 0.0f },  // the ends of the coefficient's range
        { 0.3f, 0.6f, 0.3f, 0.2f },        // one coefficient, two feedbacks
        { 0.9f, 0.9f, 0.05f, 0.45f },
    };

    for (const auto& c : cases)
    {
        TwinLowpass twin;
        ResonantLowpass first, second;
        twin.setup (0, c.f0, c.q0);
        twin.setup (1, c.f1, c.q1);
        first.setup (c.f0, c.q0);
        second.setup (c.f1, c.q1);
        ASSERT_TRUE (sameBits (twin.getFeedback (0), first.getFeedback()));
        ASSERT_TRUE (sameBits (twin.getFeedback (1), second.getFeedback()));

        std::mt19937 random (1234);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        int differing = 0;
        for (int i = 0; i < 20000; ++i)
        {
            // Noise, a stretch of silence (the states decay towards denormals and zeros of
            // either sign), loud spikes, and coefficients swapped in mid-stream.
            float x = i % 5000 < 3000 ? noise (random) : (i % 5000 < 4500 ? (i % 2 == 0 ? 0.0f : -0.0f) : 1000.0f * noise (random));
            if (i == 12000)
            {
                twin.setup (0, c.f1, c.q1);
                twin.setup (1, c.f0, c.q0);
                first.setup (c.f1, c.q1);
                second.setup (c.f0, c.q0);
            }
            // One input for both, one each, or the first alone (the second keeps its
            // states), in stretches.
            const int mode = (i / 700) % 3;
            const float x1 = mode == 1 ? 0.5f * noise (random) : x;
            if (mode == 2)
            {
                differing += sameBits (twin.lowpassFirstWithoutOffset (x), first.lowpassWithoutOffset (x)) ? 0 : 1;
            }
            else
            {
                const auto out = mode == 0 ? twin.lowpassWithoutOffset (x) : twin.lowpassWithoutOffset (x, x1);
                const float a = first.lowpassWithoutOffset (x);
                const float b = second.lowpassWithoutOffset (x1);
                differing += sameBits (out.first, a) && sameBits (out.second, b) ? 0 : 1;
            }
            differing += sameBits (twin.getState2 (1), second.getState2()) ? 0 : 1;
            differing += sameBits (twin.getState1 (0), first.getState1()) && sameBits (twin.getState1 (1), second.getState1()) ? 0 : 1;
        }
        EXPECT_EQ (differing, 0) << "f " << c.f0 << ", " << c.f1 << " q " << c.q0 << ", " << c.q1;
        EXPECT_GT (std::abs (first.getState1()) + std::abs (second.getState1()), 0.0f) << "the filters ran";
    }
}
