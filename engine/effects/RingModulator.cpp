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
    phase.increment.store (rate.load (std::memory_order_relaxed) * 800.0f * phase.stepPerHz,
                           std::memory_order_relaxed);
}

void RingModulator::setRingMode()
{
    mode = audioRateRingMode;
    updateIncrement();
}

void RingModulator::setRate (float newRate)
{
    rate.store (newRate, std::memory_order_relaxed);
    updateIncrement();
}

void RingModulator::setDepth (float newDepth)
{
    depth.store (newDepth, std::memory_order_relaxed);
}

void RingModulator::process (float& left, float& right) noexcept
{
    if (rate.load (std::memory_order_relaxed) <= 0.001f)
        return;

    phase.phase += phase.increment.load (std::memory_order_relaxed);

    if (phase.phase > 1.0f)
        phase.phase -= 1.0f;

    const float t = std::abs (2.0f * phase.phase - 1.0f);
    modulationValue = t;

    const float gain = 1.0f - t * depth.load (std::memory_order_relaxed);
    left *= gain;
    right *= gain;
}
