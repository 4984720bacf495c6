/*
 * A feed-forward stereo limiter: it follows the envelope of the input-gained mono sum, divides
 * that by the threshold, and reduces the gain once the result exceeds 1. New attack and release
 * times are handed to the follower at the next sample. The level is published atomically for the
 * display.
 */
#include "engine/effects/Limiter.h"

#include <algorithm>
#include <cmath>

Limiter::Limiter (float rate)
    : sampleRate (rate)
{
    envelope.create (sampleRate, 50.0f, 1000.0f, 0.0f);
    setAttack (50.0f);
    setRelease (1000.0f);
    // Because the applied times match here, the first process() does not call setTimes.
    appliedAttackMs = attackMs;
    appliedReleaseMs = releaseMs;
}

void Limiter::setAttack (float ms)        { attackMs = ms; }
void Limiter::setRelease (float ms)       { releaseMs = ms; }
void Limiter::setInputGain (float gain)   { inputGain = gain; }
void Limiter::setOutputGain (float gain)  { outputGain = gain; }

void Limiter::setThreshold (float t)
{
    // This also keeps the division by threshold in process() from dividing by zero or a negative
    // value.
    threshold = t > 0.0f ? t : 1.0f;
}

float Limiter::thresholdForRatio (int ratioIndex) noexcept
{
    constexpr float thresholds[] = { 1.0f / 2.0f, 1.0f / 4.0f, 1.0f / 8.0f, 1.0f / 12.0f };
    // For example, index 7 gives 1/12 and index −1 gives 1/2.
    return thresholds[std::clamp (ratioIndex, 0, 3)];
}

void Limiter::process (float& left, float& right) noexcept
{
    // New times reach the follower here, on the audio thread, never while it steps.
    const float attack = attackMs;
    const float release = releaseMs;

    if (attack != appliedAttackMs || release != appliedReleaseMs)
    {
        envelope.setTimes (attack, release);
        appliedAttackMs = attack;
        appliedReleaseMs = release;
    }

    const float gainIn = inputGain;
    const float env = envelope.step ((left + right) * gainIn);
    // For example, env 0.5 with threshold 0.25 gives a level of ≈ 2, so the gain is ≈ 0.5 × output
    // × input gain.
    const float newLevel = env / threshold + 0.00001f;
    level.store (newLevel, std::memory_order_relaxed);

    const float gain = std::min (1.0f, 1.0f / newLevel) * outputGain * gainIn;
    left *= gain;
    right *= gain;
}
