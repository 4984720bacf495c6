#include "engine/effects/Overdrive.h"
#include "engine/dsp/HeldValue.h"
#include "engine/dsp/WideClones.h"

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
    preGain = 5.5f * d * d + 0.75f;
    outputGain = 0.9f - 0.45f * d;

    const float f = std::clamp ((1.0f - 0.4f * d) * rateRatio, 0.0001f, 0.9999f);
    filterQ = 0.6f * d;
    filterF = f;

    driveCeiling = std::min (2.5f, 1.0f + 2.4f * d);
    envelopeInputGain = std::min (10.0f, 28.0f * d);

    // Off at exactly 0. process() clears the envelope and the last output for every
    // switch-off it has not yet seen, so that the envelope restarts from 0 even when the
    // drive comes back before the next sample.
    if (d == 0.0f)
        ++switchOffs;

    on = d != 0.0f;
}

void Overdrive::setFeedback (float x)
{
    feedback = 0.5f * x;
}

float Overdrive::getFilterFeedback() const noexcept
{
    const float f = getFilterCoefficient(), q = getFilterResonance();
    return q / (1.0f - f) + q;
}

void Overdrive::clearAfterSwitchOff (unsigned offs) noexcept
{
    envelope.create (sampleRate, 150.0f, 400.0f, 0.0f);
    lastOutput = 0.0f;
    clearedSwitchOffs = offs;
}

ZW6_WIDE_CLONES void Overdrive::processBlock (float* left, float* right, int n) noexcept
{
    // process() sample by sample, its checks made once: nothing changes the settings
    // within a block.
    const unsigned offs = switchOffs;
    if (offs != clearedSwitchOffs)
        clearAfterSwitchOff (offs);

    if (! on)
    {
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = (left[i] + right[i]) * 0.5f;
        return;
    }

    if (filterF != appliedF || filterQ != appliedQ)
    {
        filter.setup (filterF, filterQ);
        appliedF = filterF;
        appliedQ = filterQ;
    }

    // The states in locals, so that they stay in registers through the loop.
    EnvelopeFollower follower = envelope;
    ResonantLowpass lowpass = filter;
    float last = lastOutput;
    const float fb = feedback, inputGain = envelopeInputGain, ceiling = driveCeiling;
    const float pre = preGain, gainOut = outputGain;

    auto step = [&] (float left1, float right1)
    {
        float x = (left1 + right1) * 0.5f + fb * last;
        const float env = follower.step (x * inputGain);

        x *= std::max (1.0f, ceiling - env);

        const float shaped = shape (x * pre);
        last = lowpass.lowpass (shaped * gainOut) * gainOut;
    };

    // At rest the organ's silence reaches here as one value, block after block, and the
    // state settles where a step of that value leaves it, to the bit: each step then
    // gives the same sample, and one step stands for the block.
    using namespace held_value;
    int from = 0;
    if (n > 0 && holdsOneValue (left, n) && holdsOneValue (right, n))
    {
        step (left[0], right[0]);
        if (sameBits (last, lastOutput) && sameBits (follower.getEnvelope(), envelope.getEnvelope())
            && sameBits (follower.getLastInput(), envelope.getLastInput())
            && sameBits (lowpass.getState1(), filter.getState1()) && sameBits (lowpass.getState2(), filter.getState2()))
        {
            fill (left, n, last);
            fill (right, n, last);
            return;
        }

        // Not settled yet: that step was the block's first sample.
        left[0] = right[0] = last;
        from = 1;
    }

    for (int i = from; i < n; ++i)
    {
        step (left[i], right[i]);
        left[i] = right[i] = last;
    }

    envelope = follower;
    filter = lowpass;
    lastOutput = last;
}
