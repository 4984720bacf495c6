#pragma once

#include <cmath>

/** Samples that come from outside the organ (a peer on the network, a decoded file) may
    hold any float: NaN, infinity, or values so large that a sum with the organ
    overflows. Before they are mixed they are made finite and bounded: anything that is
    not a finite number becomes silence, the rest is held within -limit..limit. */
inline float boundedSample (float x, float limit) noexcept
{
    return std::isfinite (x) ? (x < -limit ? -limit : (limit < x ? limit : x)) : 0.0f;
}

/** boundedSample over a run of samples, in place. */
inline void boundSamples (float* samples, int numSamples, float limit) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = boundedSample (samples[i], limit);
}
