#include "engine/effects/ShelvingEq.h"

#include <algorithm>

namespace
{
    // The tone filters were voiced at 48000 Hz.
    float coefficientFor (float sampleRate, float atVoicingRate)
    {
        return std::clamp (48000.0f / sampleRate * atVoicingRate, 0.0001f, 0.9999f);
    }
}

ShelvingEq::ShelvingEq (float sampleRate)
{
    trebleFilter.setup (coefficientFor (sampleRate, 0.45f), 0.5f);
    bassFilter.setup (coefficientFor (sampleRate, 0.065f), 0.5f);
}

void ShelvingEq::setGain (float x)   { gainTarget.store (x, std::memory_order_relaxed); }
void ShelvingEq::setBass (float x)   { bassTarget.store (x, std::memory_order_relaxed); }
void ShelvingEq::setTreble (float x) { trebleTarget.store (x, std::memory_order_relaxed); }

void ShelvingEq::processBlock (float* samples, int n) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const float bassGoal = bassTarget.load (relaxed), trebleGoal = trebleTarget.load (relaxed);
    const float gainGoal = gainTarget.load (relaxed);

    // The filters and smoothers in locals, so that they stay in registers.
    ResonantLowpass trebleLow = trebleFilter, bassLow = bassFilter;
    GainSmoother b = bass, t = treble, g = gain;

    for (int i = 0; i < n; ++i)
        samples[i] = step (samples[i], trebleLow, bassLow, b, t, g, bassGoal, trebleGoal, gainGoal);

    trebleFilter = trebleLow;
    bassFilter = bassLow;
    bass = b;
    treble = t;
    gain = g;
}
