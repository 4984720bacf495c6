/*
 * Turns the click's normalised controls into gains and lengths, and arms the bursts that
 * renderBursts in the header counts down each sample. Settings ignore non-finite input; triggers
 * take a random 0..32767 that sets a burst length.
 */
#include "engine/tonewheel/KeyClick.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampCoefficient (float f) noexcept
{
    return std::clamp (f, 0.0001f, 0.9999f);
}
} // namespace

// Every burst starts 4 ms long, 176 samples at 44100 Hz, until a trigger draws a new length.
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
    clickLevel = level;
    percClickGain = level * 0.25f;
}

void KeyClick::setLength (float x)
{
    if (std::isfinite (x))
        clickLength = x + 0.5f;
}

void KeyClick::setColour (float x)
{
    if (! std::isfinite (x))
        return;

    // Scaled by 44100 / sampleRate so the coefficient shrinks as the rate grows; x = 0.5 at 44100
    // Hz gives b = 1 and noiseF = 0.38.
    const float b = (44100.0f / sampleRate) * (x * 0.4f + 0.8f);
    noiseF = clampCoefficient (b * 0.38f);
}

void KeyClick::setRelease (float x)
{
    if (std::isfinite (x))
        clickRelease = x * 0.85f;
}

void KeyClick::setBounce (float x)
{
    if (std::isfinite (x))
        bounceLimit = x * 900.0f + 50.0f;
}

void KeyClick::updateGains (float upperSum, float lowerSum, float pedalLevelSum)
{
    const float level = clickLevel;
    upperClickGain = level * upperSum * 0.25f;
    lowerClickGain = level * lowerSum * 0.25f;

    const float pedal = pedalLevelSum * level;
    pedalClickGain = pedal;
    pedalReleaseClickGain = pedal * 0.2f;
}

//==============================================================================
int KeyClick::drawNoteOnLength (int r) const noexcept
{
    // r = 0 gives 50 and r = 32767 just under 100, times clickLength: 75..149 samples at the
    // longest setting.
    return (int) (((float) r / 32768.0f * 50.0f + 50.0f) * clickLength);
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
    const float limit = bounceLimit;
    // Ranges from 25 samples for r = 0 to just under bounceLimit; r = 16384 with the default 500
    // gives 262.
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
    // Starts afresh only when neither pedal burst runs; otherwise it joins the shared counter
    // where it stands.
    if (! pedalBurst.active && ! pedalReleaseActive)
        pedalBurst.start();
    else
        pedalBurst.active = true;
}

void KeyClick::pedalNoteOff() noexcept
{
    pedalReleaseActive = true;
    // Restarting the shared counter gives the release burst its full pedalClickLength even when
    // the pedal burst was midway.
    pedalBurst.counter = 0;
}

void KeyClick::startPercussionClick (int r) noexcept
{
    // The percussion burst counts against upperClickLength, so it needs this fresh draw.
    upperClickLength = drawNoteOnLength (r);
    percussionBurst.start();
}

float KeyClick::releaseClickAmplitude (int velocity) const noexcept
{
    // 0.007874016 is 1 / 127: velocity 64 gives 0.254 times clickRelease, about 0.108 at the
    // default 0.425.
    const float g = (float) std::clamp (velocity, 0, 127) * 0.007874016f;
    return g * g * clickRelease;
}
