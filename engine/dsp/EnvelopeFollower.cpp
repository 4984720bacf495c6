/*
 * Derives the follower's attack and release coefficients from settling times and resets its state.
 */
#include "engine/dsp/EnvelopeFollower.h"

#include <cmath>

float EnvelopeFollower::coefficient (float rate, float ms) noexcept
{
    // For example 48000 Hz and 1 ms: exp (ln 0.01 / 48) is about 0.9085.
    return std::exp (std::log (0.01f) / (rate * ms * 0.001f));
}

void EnvelopeFollower::create (float rate, float attackMs, float releaseMs, float initial) noexcept
{
    sampleRate = rate;
    // setTimes reads sampleRate, so it is stored first.
    setTimes (attackMs, releaseMs);
    envelope = initial;
    lastInput = initial;
}

void EnvelopeFollower::setTimes (float attackMs, float releaseMs) noexcept
{
    attackCoef = coefficient (sampleRate, attackMs);
    releaseCoef = coefficient (sampleRate, releaseMs);
}
