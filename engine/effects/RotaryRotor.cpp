#include "engine/effects/RotaryRotor.h"

RotaryRotor::RotaryRotor (float rate)
    : sampleRate (rate),
      rateFactor (1.0f / rate)
{
}

void RotaryRotor::setPhase (float p) noexcept
{
    phase = p;
    publishedPhase.store (phase, std::memory_order_relaxed);
}

void RotaryRotor::step() noexcept
{
    // At the target the speed alternates by one step around it.
    if (speed < target)
        speed += upStep;
    else
        speed -= downStep;

    if (frontStop && mode == 0 && speed <= stopThreshold
         && phase > stopPosition - stopWindow && phase < stopPosition)
        target = 0.0f;

    increment = speed * rateFactor;
    phase += increment;

    if (phase > 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f) // a stopped rotor hovering a step below 0 Hz turns back a little
        phase += 1.0f;

    publishedPhase.store (phase, std::memory_order_relaxed);
}
