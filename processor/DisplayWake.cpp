#include "processor/DisplayWake.h"

#include <cmath>

uint32_t DisplayWake::pictureOf (float meterLeft, float meterRight, float horn, float drum, float limiter,
                                 float remoteIn, int notes) noexcept
{
    // Levels in whole decibels from -70 dB, below the floor of every meter of the
    // surface; positions in 1/512 of a turn or of the range, finer than any animation.
    const auto decibels = [] (float level) -> uint32_t
    {
        const float magnitude = std::abs (level);
        if (! (magnitude > 0.00031623f))   // -70 dB, and anything that is not a number
            return 0;
        return (uint32_t) std::lround (juce::jlimit (0.0f, 90.0f, 20.0f * std::log10 (magnitude) + 70.0f)) + 1;
    };
    const auto step = [] (float position) -> uint32_t
    {
        return std::isfinite (position) ? (uint32_t) std::lround (juce::jlimit (0.0f, 1.0f, position) * 511.0f) : 0;
    };

    uint32_t picture = 2166136261u;
    for (const auto part : { decibels (meterLeft), decibels (meterRight), step (horn), step (drum), step (limiter),
                             decibels (remoteIn), (uint32_t) notes })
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
