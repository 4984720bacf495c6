#pragma once

#include <algorithm>
#include <cmath>

/** The output meters' peak follower: jumps up to a peak and falls to 1 % of it in one
    second. */
struct PeakFollower
{
    float sampleRate = 44100.0f;
    float level = 0.0f;
    float releaseCoefficient = 0.0f;

    void prepare (float rate)
    {
        sampleRate = rate;
        level = 0.0f;
        releaseCoefficient = std::exp (std::log (0.01f) / (rate * 1000.0f * 0.001f));
    }

    float process (float sample) noexcept
    {
        // Below the level the fall is at least a; above it, the jump to a is the larger:
        // the larger of the two is the follower's value, with no branch to mispredict.
        const float a = std::abs (sample);
        level = std::max ((level - a) * releaseCoefficient + a, a);
        return level;
    }
};
