#include "engine/tonewheel/Percussion.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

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
    if (! isOn())
    {
        upperLevel.store (1.0f, relaxed);
        return;
    }

    const bool soft = isSoft();
    percLevel.store (percLevelKnob.load (relaxed) * (soft ? softLevel.load (relaxed) : normLevel.load (relaxed)), relaxed);
    upperLevel.store (soft ? 1.0f : dropOut.load (relaxed), relaxed);
}

void Percussion::updateDecayRate() noexcept
{
    const float time = isFast() ? fastDecayTime.load (relaxed) : slowDecayTime.load (relaxed);
    decayRate.store (1.0f / (sampleRate * time), relaxed);
}

void Percussion::setOn (bool on)
{
    percussionOn.store (on, relaxed);

    pendingResets.fetch_or (on ? switchedOnReset : filterReset, std::memory_order_release);

    recompute();
}

void Percussion::setSoft (bool soft)
{
    percussionSoft.store (soft, relaxed);
    recompute();
}

void Percussion::setFast (bool fast)
{
    percussionFast.store (fast, relaxed);
    updateDecayRate();
}

void Percussion::setThird (bool third)
{
    harmonicIndex.store (third ? thirdHarmonic : secondHarmonic, relaxed);
}

void Percussion::setLevel (float x)
{
    if (! std::isfinite (x))
        return;
    percLevelKnob.store (x * 1.6f + 0.2f, relaxed);
    recompute();
}

void Percussion::setDropOut (float x)
{
    if (! std::isfinite (x))
        return;
    dropOut.store (x * 0.5f + 0.5f, relaxed);
    recompute();
}

void Percussion::setSoftLevel (float x)
{
    if (! std::isfinite (x))
        return;
    softLevel.store ((x + 0.5f) * 1.3f, relaxed);
    recompute();
}

void Percussion::setNormLevel (float x)
{
    if (! std::isfinite (x))
        return;
    normLevel.store ((x + 0.5f) * 2.6f, relaxed);
    recompute();
}

void Percussion::setFastDecay (float x)
{
    // A decay time of 0 or less would make the rate infinite or negative.
    if (! std::isfinite (x) || x <= -0.5f)
        return;
    fastDecayTime.store ((x + 0.5f) * 0.35f, relaxed);
    updateDecayRate();
}

void Percussion::setSlowDecay (float x)
{
    if (! std::isfinite (x) || x <= -0.5f)
        return;
    slowDecayTime.store ((x + 0.5f) * 0.95f, relaxed);
    updateDecayRate();
}

void Percussion::setParadise (bool on)
{
    paradise.store (on, relaxed);
    pendingResets.fetch_or (envelopeReset, std::memory_order_release);
}

//==============================================================================
bool Percussion::takePendingResets() noexcept
{
    // One exchange takes every reset posted so far; one posted meanwhile waits for the
    // next sample, as it would have had it come a moment later.
    const auto resets = pendingResets.exchange (0, std::memory_order_acquire);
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
