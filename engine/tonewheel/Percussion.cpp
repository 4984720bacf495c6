/*
 * Turns normalised knob values into the percussion's levels and decay times, and keeps the derived
 * values (percLevel, upperLevel, decayRate) current through recompute and updateDecayRate.
 * Switching on or off and paradise changes do not act at once: they post reset bits that
 * takePendingResets carries out at the next sample.
 */
#include "engine/tonewheel/Percussion.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scales a coefficient given for 44.1 kHz by 44100 / sampleRate and clamps it into 0.0001..0.9999;
// for example, 0.44 at 88200 Hz gives 0.22.
float bandCoefficient (float at44100, float sampleRate) noexcept
{
    return std::clamp (at44100 * 44100.0f / sampleRate, 0.0001f, 0.9999f);
}

} // namespace

Percussion::Percussion (float rate)
    : sampleRate (rate),
      rechargeRate (1.0f / (rate * 0.08f))
{
    bandA.setup (bandCoefficient (0.44f, rate), 0.2f);
    bandB.setup (bandCoefficient (0.08f, rate), 0.2f);
    updateDecayRate();
    recompute();
}

//==============================================================================
void Percussion::recompute() noexcept
{
    // While off, percLevel keeps its last value, since process returns 0 anyway, and the upper
    // drawbars play at full level.
    if (! isOn())
    {
        upperLevel = 1.0f;
        return;
    }

    const bool soft = isSoft();
    // The defaults give 1.0 * 1.3 = 1.3, which matches the initial percLevel.
    percLevel = percLevelKnob * (soft ? softLevel : normLevel);
    upperLevel = soft ? 1.0f : dropOut;
}

void Percussion::updateDecayRate() noexcept
{
    const float time = isFast() ? fastDecayTime : slowDecayTime;
    // At 44100 Hz the fast time of 0.35 s gives 1/15435, so a held key takes that many samples to
    // bring the envelope from 1 to 0.
    decayRate = 1.0f / (sampleRate * time);
}

void Percussion::setOn (bool on)
{
    percussionOn = on;

    pendingResets |= on ? switchedOnReset : filterReset;

    recompute();
}

void Percussion::setSoft (bool soft)
{
    percussionSoft = soft;
    recompute();
}

void Percussion::setFast (bool fast)
{
    percussionFast = fast;
    updateDecayRate();
}

void Percussion::setThird (bool third)
{
    harmonicIndex = third ? thirdHarmonic : secondHarmonic;
}

void Percussion::setLevel (float x)
{
    if (! std::isfinite (x))
        return;
    // Control values 0..1 map to 0.2..1.8; the centre, 0.5, gives 1.0.
    percLevelKnob = x * 1.6f + 0.2f;
    recompute();
}

void Percussion::setDropOut (float x)
{
    if (! std::isfinite (x))
        return;
    dropOut = x * 0.5f + 0.5f;
    recompute();
}

void Percussion::setSoftLevel (float x)
{
    if (! std::isfinite (x))
        return;
    softLevel = (x + 0.5f) * 1.3f;
    recompute();
}

void Percussion::setNormLevel (float x)
{
    if (! std::isfinite (x))
        return;
    normLevel = (x + 0.5f) * 2.6f;
    recompute();
}

void Percussion::setFastDecay (float x)
{
    // A decay time of 0 or less would make the rate infinite or negative.
    if (! std::isfinite (x) || x <= -0.5f)
        return;
    // The guard keeps x + 0.5 above 0; for example, x = 0.5 gives 0.35 s.
    fastDecayTime = (x + 0.5f) * 0.35f;
    updateDecayRate();
}

void Percussion::setSlowDecay (float x)
{
    if (! std::isfinite (x) || x <= -0.5f)
        return;
    slowDecayTime = (x + 0.5f) * 0.95f;
    updateDecayRate();
}

void Percussion::setParadise (bool on)
{
    paradise = on;
    pendingResets |= envelopeReset;
}

//==============================================================================
bool Percussion::takePendingResets() noexcept
{
    // Taking and clearing the bits in one step runs each posted reset exactly once.
    const auto resets = std::exchange (pendingResets, 0u);
    const bool switchedOn = (resets & switchedOnReset) != 0;

    if (switchedOn || (resets & envelopeReset) != 0)
        envelope = 1.0f;

    if ((resets & filterReset) != 0)
    {
        bandA.clear();
        bandB.clear();
    }

    return switchedOn;
}
