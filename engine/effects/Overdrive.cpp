#include "engine/effects/Overdrive.h"

#include <algorithm>
#include <cmath>

Overdrive::Overdrive (float rate)
    : rateRatio (44100.0f / rate),
      sampleRate (rate)
{
    envelope.create (sampleRate, 150.0f, 400.0f, 0.0f);
    setDrive (0.0f);
}

void Overdrive::setDrive (float d)
{
    preGain.store (5.5f * d * d + 0.75f, std::memory_order_relaxed);
    outputGain.store (0.9f - 0.45f * d, std::memory_order_relaxed);

    const float f = std::clamp ((1.0f - 0.4f * d) * rateRatio, 0.0001f, 0.9999f);
    filterQ.store (0.6f * d, std::memory_order_relaxed);
    filterF.store (f, std::memory_order_relaxed);

    driveCeiling.store (std::min (2.5f, 1.0f + 2.4f * d), std::memory_order_relaxed);
    envelopeInputGain.store (std::min (10.0f, 28.0f * d), std::memory_order_relaxed);

    // Off at exactly 0. The envelope and the last output belong to the audio thread:
    // process() clears them for every switch-off it has not yet seen, so that the
    // envelope restarts from 0 even when the drive comes back before the next sample.
    if (d == 0.0f)
        switchOffs.fetch_add (1, std::memory_order_relaxed);

    on.store (d != 0.0f, std::memory_order_relaxed);
}

void Overdrive::setFeedback (float x)
{
    feedback.store (0.5f * x, std::memory_order_relaxed);
}

float Overdrive::getFilterFeedback() const noexcept
{
    const float f = getFilterCoefficient(), q = getFilterResonance();
    return q / (1.0f - f) + q;
}

float Overdrive::shape (float y) noexcept
{
    if (y > 1.0f)
        return 1.0f;

    if (y <= -1.0f)
        return -1.0f;

    const double yd = y;
    return static_cast<float> ((1.97 - std::abs (yd)) * yd);
}

float Overdrive::process (float m) noexcept
{
    const unsigned offs = switchOffs.load (std::memory_order_relaxed);

    if (offs != clearedSwitchOffs)
    {
        envelope.create (sampleRate, 150.0f, 400.0f, 0.0f);
        lastOutput = 0.0f;
        clearedSwitchOffs = offs;
    }

    if (! on.load (std::memory_order_relaxed))
        return m;

    const float f = filterF.load (std::memory_order_relaxed);
    const float q = filterQ.load (std::memory_order_relaxed);

    if (f != appliedF || q != appliedQ)
    {
        filter.setup (f, q);
        appliedF = f;
        appliedQ = q;
    }

    float x = m + feedback.load (std::memory_order_relaxed) * lastOutput;
    const float env = envelope.step (x * envelopeInputGain.load (std::memory_order_relaxed));

    x *= std::max (1.0f, driveCeiling.load (std::memory_order_relaxed) - env);

    const float gainOut = outputGain.load (std::memory_order_relaxed);
    const float shaped = shape (x * preGain.load (std::memory_order_relaxed));
    const float output = filter.lowpass (shaped * gainOut) * gainOut;

    lastOutput = output;
    return output;
}
