#include "processor/DisplayWake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** The meter step as the picture defines it: 1 + the level's whole decibels above -70 dB
    (0..90), or 0 at or below -70 dB and for anything that is not a number. */
uint32_t stepByLogarithm (float level)
{
    const float magnitude = std::abs (level);
    if (! (magnitude > 0.00031623f))
        return 0;
    return (uint32_t) std::lround (juce::jlimit (0.0f, 90.0f, 20.0f * std::log10 (magnitude) + 70.0f)) + 1;
}

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float valueOf (uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}
} // namespace

TEST (DisplayWake, MeterStepsAreThoseOfTheLogarithmAtEveryStepEdgeAndAcrossTheRange)
{
    // Every float within 2,048 steps of each edge where the logarithm's step changes, and
    // one float in 97 from below the floor to the largest: any edge off by a single float
    // shows here, in either sign.
    int edges = 0;
    const uint32_t first = bitsOf (0.0003f), last = bitsOf (std::numeric_limits<float>::max());
    uint32_t previous = stepByLogarithm (valueOf (first));
    for (uint32_t b = first + 1; b <= bitsOf (100.0f); ++b)
    {
        const uint32_t step = stepByLogarithm (valueOf (b));
        if (step == previous)
            continue;
        ++edges;
        previous = step;
        for (uint32_t near = b - 2048; near != b + 2048; ++near)
        {
            const float level = valueOf (near);
            ASSERT_EQ (DisplayWake::meterStep (level), stepByLogarithm (level)) << level;
            ASSERT_EQ (DisplayWake::meterStep (-level), stepByLogarithm (-level)) << -level;
        }
        // On towards the next edge, half a decibel (6 % of the level) or more further.
        b = bitsOf (valueOf (b) * 1.05f) - 4096;
    }
    EXPECT_EQ (edges, 91);   // the floor, then each of the 90 whole decibels up to 100

    for (uint64_t b = bitsOf (0.0003f); b <= last; b += 97)
    {
        const float level = valueOf ((uint32_t) b);
        ASSERT_EQ (DisplayWake::meterStep (level), stepByLogarithm (level)) << level;
    }
}

TEST (DisplayWake, MeterStepsOfTheSpecialLevels)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct { float level; uint32_t step; } cases[] = {
        { 0.0f, 0 }, { -0.0f, 0 }, { nan, 0 }, { -nan, 0 }, { 0.00031623f, 0 }, { 1.0e-30f, 0 },
        { 1.0f, 71 }, { -1.0f, 71 }, { 0.1f, 51 }, { 1000.0f, 91 }, { inf, 91 }, { -inf, 91 },
        { std::numeric_limits<float>::max(), 91 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (DisplayWake::meterStep (c.level), c.step) << c.level;
        EXPECT_EQ (stepByLogarithm (c.level), c.step) << c.level;
    }
}
