#include "engine/effects/Limiter.h"

#include <algorithm>
#include <cmath>

Limiter::Limiter (float rate)
    : sampleRate (rate)
{
    envelope.create (sampleRate, 50.0f, 1000.0f, 0.0f);
    setAttack (50.0f);
    setRelease (1000.0f);
    appliedAttackMs = attackMs.load();
    appliedReleaseMs = releaseMs.load();
}

void Limiter::setAttack (float ms)        { attackMs.store (ms, std::memory_order_relaxed); }
void Limiter::setRelease (float ms)       { releaseMs.store (ms, std::memory_order_relaxed); }
void Limiter::setInputGain (float gain)   { inputGain.store (gain, std::memory_order_relaxed); }
void Limiter::setOutputGain (float gain)  { outputGain.store (gain, std::memory_order_relaxed); }

void Limiter::setThreshold (float t)
{
    threshold.store (t > 0.0f ? t : 1.0f, std::memory_order_relaxed);
}

float Limiter::thresholdForRatio (int ratioIndex) noexcept
{
    constexpr float thresholds[] = { 1.0f / 2.0f, 1.0f / 4.0f, 1.0f / 8.0f, 1.0f / 12.0f };
    return thresholds[std::clamp (ratioIndex, 0, 3)];
}

void Limiter::process (float& left, float& right) noexcept
{
    // New times reach the follower here, on the audio thread, never while it steps.
    const float attack = attackMs.load (std::memory_order_relaxed);
    const float release = releaseMs.load (std::memory_order_relaxed);

    if (attack != appliedAttackMs || release != appliedReleaseMs)
    {
        envelope.setTimes (attack, release);
        appliedAttackMs = attack;
        appliedReleaseMs = release;
    }

    const float gainIn = inputGain.load (std::memory_order_relaxed);
    const float env = envelope.step ((left + right) * gainIn);
    const float newLevel = env / threshold.load (std::memory_order_relaxed) + 0.00001f;
    level.store (newLevel, std::memory_order_relaxed);

    const float gain = std::min (1.0f, 1.0f / newLevel) * outputGain.load (std::memory_order_relaxed) * gainIn;
    left *= gain;
    right *= gain;
}
