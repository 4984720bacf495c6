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

void ShelvingEq::setGain (float x)   { gainTarget = x; }
void ShelvingEq::setBass (float x)   { bassTarget = x; }
void ShelvingEq::setTreble (float x) { trebleTarget = x; }

void ShelvingEq::processBlock (float* samples, int n) noexcept
{
    const float bassGoal = bassTarget, trebleGoal = trebleTarget;
    const float gainGoal = gainTarget;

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
