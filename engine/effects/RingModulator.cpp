/*
 * Scales both channels by one minus depth times a triangle built from a phase accumulator. Every
 * setter that changes the rate recomputes the per-sample increment at once.
 */
#include "engine/effects/RingModulator.h"

#include <cmath>

RingModulator::RingModulator (float rate_)
    : sampleRate (rate_)
{
    phase.stepPerHz = 1.0f / sampleRate;
    setRingMode();
}

void RingModulator::updateIncrement() noexcept
{
    // Cycles per sample: at rate 0.1 and 48 kHz, 0.1 x 800 / 48000 ≈ 0.00167.
    phase.increment = rate * 800.0f * phase.stepPerHz;
}

void RingModulator::setRingMode()
{
    mode = audioRateRingMode;
    updateIncrement();
}

void RingModulator::setRate (float newRate)
{
    rate = newRate;
    updateIncrement();
}

void RingModulator::setDepth (float newDepth)
{
    depth = newDepth;
}

void RingModulator::process (float& left, float& right) noexcept
{
    if (rate <= 0.001f)
        return;

    phase.phase += phase.increment;

    if (phase.phase > 1.0f)
        phase.phase -= 1.0f;

    // Triangle 1..0..1 over a cycle: phase 0.25 gives 0.5, so depth 2 gives gain 0 there.
    const float t = std::abs (2.0f * phase.phase - 1.0f);
    modulationValue = t;

    const float gain = 1.0f - t * depth;
    left *= gain;
    right *= gain;
}
