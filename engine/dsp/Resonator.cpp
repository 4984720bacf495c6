/*
 * Keeps a two-pole resonator's coefficients in step with its frequency and radius: each setter
 * recomputes them, and only create also clears the delay states.
 */
#include "engine/dsp/Resonator.h"

#include <cmath>

void Resonator::create (float frequency, float radius) noexcept
{
    f = frequency;
    r = radius;
    updateCoefficients();
    x1 = x2 = y1 = y2 = 0.0f;
}

void Resonator::setFrequency (float frequency) noexcept
{
    f = frequency;
    updateCoefficients();
}

void Resonator::setRadius (float radius) noexcept
{
    r = radius;
    updateCoefficients();
}

void Resonator::updateCoefficients() noexcept
{
    // A radius input of 1 gives a pole radius of 0.99, so b2 = 0.9801.
    const float rr = 0.99f * r;
    a0 = 1.0f - rr;
    a1 = 0.0f;
    a2 = -(1.0f - rr) * rr;
    b1 = -2.0f * rr * std::cos (3.14159265f * f);
    b2 = rr * rr;
}
