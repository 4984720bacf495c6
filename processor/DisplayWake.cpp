#include "processor/DisplayWake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    /** The meters' quiet floor: at or below it (or not a number) a level shows as 0. */
    constexpr float meterFloor = 0.00031623f;   // -70 dB

    /** A level above the floor in whole decibels from -70 dB, 0..90. */
    uint32_t wholeDecibels (float magnitude) noexcept
    {
        return (uint32_t) std::lround (juce::jlimit (0.0f, 90.0f, 20.0f * std::log10 (magnitude) + 70.0f));
    }

    /** For each step d of 1..90, the least level whose wholeDecibels is d or more: the
        steps of a level are then counted without a logarithm. Found by halving the range
        of float bit patterns (in the order of the values they stand for), so that each
        bound is exactly where the logarithm's rounding changes its step. */
    std::array<float, 90> makeStepBounds() noexcept
    {
        std::array<float, 90> bounds {};
        auto bitsOf = [] (float x) { uint32_t b; std::memcpy (&b, &x, sizeof b); return b; };
        auto valueOf = [] (uint32_t b) { float x; std::memcpy (&x, &b, sizeof x); return x; };
        for (uint32_t d = 1; d <= 90; ++d)
        {
            // wholeDecibels (floor) < d <= wholeDecibels (largest finite float).
            uint32_t below = bitsOf (meterFloor), atOrAbove = bitsOf (std::numeric_limits<float>::max());
            while (atOrAbove - below > 1)
            {
                const uint32_t middle = below + (atOrAbove - below) / 2;
                (wholeDecibels (valueOf (middle)) >= d ? atOrAbove : below) = middle;
            }
            bounds[d - 1] = valueOf (atOrAbove);
        }
        return bounds;
    }

    const std::array<float, 90> stepBounds = makeStepBounds();
}

uint32_t DisplayWake::meterStep (float level) noexcept
{
    // The picture is taken once per block on the audio thread: the steps come from the
    // bounds (seven comparisons) rather than from a logarithm of each level.
    const float magnitude = std::abs (level);
    if (! (magnitude > meterFloor))   // and anything that is not a number
        return 0;
    return (uint32_t) (std::upper_bound (stepBounds.begin(), stepBounds.end(), magnitude) - stepBounds.begin()) + 1;
}

uint32_t DisplayWake::pictureOf (float meterLeft, float meterRight, float horn, float drum, float limiter,
                                 float remoteIn, int notes) noexcept
{
    // Levels in whole decibels from -70 dB, below the floor of every meter of the
    // surface; positions in 1/512 of a turn or of the range, finer than any animation.
    const auto step = [] (float position) -> uint32_t
    {
        return std::isfinite (position) ? (uint32_t) std::lround (juce::jlimit (0.0f, 1.0f, position) * 511.0f) : 0;
    };

    uint32_t picture = 2166136261u;
    for (const auto part : { meterStep (meterLeft), meterStep (meterRight), step (horn), step (drum), step (limiter),
                             meterStep (remoteIn), (uint32_t) notes })
        picture = (picture ^ part) * 16777619u;
    return picture;
}

bool DisplayWake::rest (uint32_t picture) noexcept
{
    restedOn.store (picture, std::memory_order_relaxed);
    resting.store (true, std::memory_order_release);

    // A block that published between the refresh's last reading and the flag saw no rest:
    // it is looked at here instead.
    if (latest.load (std::memory_order_acquire) != picture)
    {
        resting.store (false, std::memory_order_release);
        return false;
    }
    return true;
}

void DisplayWake::handleAsyncUpdate()
{
    if (resting.exchange (false, std::memory_order_acq_rel) && onWake)
        onWake();
}
