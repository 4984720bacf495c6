/*
 * Sets the per-second rate factor and republishes a phase set directly.
 */
#include "engine/effects/RotaryRotor.h"

RotaryRotor::RotaryRotor (float rate)
    : sampleRate (rate)
{
    motion.rateFactor = 1.0f / rate;
}

void RotaryRotor::setPhase (float p) noexcept
{
    motion.phase = p;
    publish();
}
