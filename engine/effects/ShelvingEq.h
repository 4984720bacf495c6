#pragma once

#include "engine/dsp/ResonantLowpass.h"
#include "engine/effects/GainSmoother.h"


/** The preamplifier tone of the current engine: bass and treble added around two
    resonant low-passes, and the soft/normal volume of the volume tab. With both tone
    targets at 0 it is a plain gain.

    All of it runs on the audio thread: the signal chain calls the setters between spans. */
class ShelvingEq
{
public:
    explicit ShelvingEq (float sampleRate);

    /** One sample (inline: the chain calls it in its per-sample loop). */
    float process (float x) noexcept
    {
        return step (x, trebleFilter, bassFilter, bass, treble, gain,
                     bassTarget, trebleTarget, gainTarget);
    }

    /** process over n samples in place, the settings taken once at the start. */
    void processBlock (float* samples, int n) noexcept;

    /** Volume tab: the chain passes 1.0 when on, 0.4 when off. */
    void setGain (float gain);
    void setBass (float x);
    void setTreble (float x);

    float getTrebleCoefficient() const noexcept { return trebleFilter.getF(); }
    float getBassCoefficient() const noexcept   { return bassFilter.getF(); }

private:
    static float step (float x, ResonantLowpass& trebleLow, ResonantLowpass& bassLow, GainSmoother& b,
                       GainSmoother& t, GainSmoother& g, float bassGoal, float trebleGoal, float gainGoal) noexcept
    {
        const float lp1 = trebleLow.lowpass (x);
        const float lp2 = bassLow.lowpass (x);

        const float bassNow = b.step (bassGoal);
        const float trebleNow = t.step (trebleGoal);
        const float gainNow = g.step (gainGoal);

        return (x + trebleNow * (x - lp1) + bassNow * lp2) * gainNow;
    }

    float gainTarget { 0.5f };
    GainSmoother gain { 0.99f };
    float trebleTarget { 0.5f };
    GainSmoother treble { 0.99f };
    float bassTarget { 0.5f };
    GainSmoother bass { 0.99f };
    ResonantLowpass trebleFilter;
    ResonantLowpass bassFilter;
};
