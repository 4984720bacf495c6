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

float ShelvingEq::process (float x) noexcept
{
    const float lp1 = trebleFilter.lowpass (x);
    const float lp2 = bassFilter.lowpass (x);

    const float b = bass.step (bassTarget.load (std::memory_order_relaxed));
    const float t = treble.step (trebleTarget.load (std::memory_order_relaxed));
    const float g = gain.step (gainTarget.load (std::memory_order_relaxed));

    return (x + t * (x - lp1) + b * lp2) * g;
}
