#include "engine/tonewheel/KeyClick.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

float clampCoefficient (float f) noexcept
{
    return std::clamp (f, 0.0001f, 0.9999f);
}
} // namespace

KeyClick::KeyClick (float rate)
    : sampleRate (rate),
      upperClickLength ((int) (rate * 0.004f)),
      lowerClickLength ((int) (rate * 0.004f)),
      pedalClickLength ((int) (rate * 0.004f))
{
    setColour (0.5f);
}

//==============================================================================
void KeyClick::setLevel (float x)
{
    if (! std::isfinite (x))
        return;

    const float level = x * 0.25f + 0.05f;
    clickLevel.store (level, relaxed);
    percClickGain.store (level * 0.25f, relaxed);
}

void KeyClick::setLength (float x)
{
    if (std::isfinite (x))
        clickLength.store (x + 0.5f, relaxed);
}

void KeyClick::setColour (float x)
{
    if (! std::isfinite (x))
        return;

    const float b = (44100.0f / sampleRate) * (x * 0.4f + 0.8f);
    noiseF.store (clampCoefficient (b * 0.38f), relaxed);
}

void KeyClick::setRelease (float x)
{
    if (std::isfinite (x))
        clickRelease.store (x * 0.85f, relaxed);
}

void KeyClick::setBounce (float x)
{
    if (std::isfinite (x))
        bounceLimit.store (x * 900.0f + 50.0f, relaxed);
}

void KeyClick::updateGains (float upperSum, float lowerSum, float pedalLevelSum)
{
    const float level = clickLevel.load (relaxed);
    upperClickGain.store (level * upperSum * 0.25f, relaxed);
    lowerClickGain.store (level * lowerSum * 0.25f, relaxed);

    const float pedal = pedalLevelSum * level;
    pedalClickGain.store (pedal, relaxed);
    pedalReleaseClickGain.store (pedal * 0.2f, relaxed);
}

//==============================================================================
int KeyClick::drawNoteOnLength (int r) const noexcept
{
    return (int) (((float) r / 32768.0f * 50.0f + 50.0f) * clickLength.load (relaxed));
}

void KeyClick::noteOn (int manual, int r) noexcept
{
    if (manual == upperManual)
        upperClickLength = drawNoteOnLength (r);
    else if (manual == lowerManual)
        lowerClickLength = drawNoteOnLength (r);
}

void KeyClick::bounce (int manual, int r) noexcept
{
    const float limit = bounceLimit.load (relaxed);
    const int length = (int) ((limit - 25.0f) * (float) r / 32768.0f + 25.0f);

    if (manual == upperManual)
    {
        upperClickLength = length;
        upperBurst.start();
    }
    else if (manual == lowerManual)
    {
        lowerClickLength = length;
        lowerBurst.start();
    }
}

void KeyClick::pedalNoteOn() noexcept
{
    if (! pedalBurst.active && ! pedalReleaseActive)
        pedalBurst.start();
    else
        pedalBurst.active = true;
}

void KeyClick::pedalNoteOff() noexcept
{
    pedalReleaseActive = true;
    pedalBurst.counter = 0;
}

void KeyClick::startPercussionClick (int r) noexcept
{
    upperClickLength = drawNoteOnLength (r);
    percussionBurst.start();
}

float KeyClick::releaseClickAmplitude (int velocity) const noexcept
{
    const float g = (float) std::clamp (velocity, 0, 127) * 0.007874016f;
    return g * g * clickRelease.load (relaxed);
}

//==============================================================================
float KeyClick::filterNoise (float n) noexcept
{
    // The colour is set on another thread; the filter itself belongs to this one.
    const float f = noiseF.load (relaxed);
    if (f != noiseFilter.getF())
        noiseFilter.setup (f, 0.0f);

    // The chaotic input is never silent, so no denormal offset is needed.
    return noiseFilter.lowpassWithoutOffset (n);
}

void KeyClick::renderNoise (double& chaos, const float* wheelOut) noexcept
{
    const double y = chaos * chaos;
    const double u = y - (double) (int64_t) y;
    chaos = u + 19.0;
    const float n = (float) (2.0 * (u - 0.5));

    float e = filterNoise (n);
    for (const int w : clickWheels)
        e += wheelOut[w];

    excitation = e;
    clickNoise = e * clickLevel.load (relaxed) * 0.35f;
}

KeyClick::Bursts KeyClick::renderBursts (bool percussionOn, float percussionEnvelope, bool bassDecayOff) noexcept
{
    Bursts out;
    const float e = excitation;

    if (percussionBurst.step (upperClickLength) && percussionOn)
        out.percussionStart = e * percussionEnvelope * percClickGain.load (relaxed);

    if (upperBurst.step (upperClickLength))
        out.upper = e * upperClickGain.load (relaxed);

    if (lowerBurst.step (lowerClickLength))
        out.lower = e * lowerClickGain.load (relaxed);

    // The pedal burst and the pedal release burst count on one shared counter.
    if (pedalBurst.active || pedalReleaseActive)
    {
        if (++pedalBurst.counter > pedalClickLength)
        {
            pedalBurst.active = false;
            pedalReleaseActive = false;
            pedalBurst.counter = 0;
        }
        else
        {
            if (pedalBurst.active)
                out.pedalStart = e * pedalClickGain.load (relaxed);
            if (pedalReleaseActive && bassDecayOff)
                out.pedalStart = e * pedalReleaseClickGain.load (relaxed);
        }
    }

    return out;
}
