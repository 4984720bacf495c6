#pragma once

#include "engine/dsp/ResonantLowpass.h"
#include "engine/effects/GainSmoother.h"

#include <atomic>

/** The preamplifier tone of the current engine: bass and treble added around two
    resonant low-passes, and the soft/normal volume of the volume tab. With both tone
    targets at 0 it is a plain gain.

    The setters may run on any thread while the audio thread calls process(). */
class ShelvingEq
{
public:
    explicit ShelvingEq (float sampleRate);

    float process (float x) noexcept;

    /** Volume tab: the chain passes 1.0 when on, 0.4 when off. */
    void setGain (float gain);
    void setBass (float x);
    void setTreble (float x);

    float getTrebleCoefficient() const noexcept { return trebleFilter.getF(); }
    float getBassCoefficient() const noexcept   { return bassFilter.getF(); }

private:
    std::atomic<float> gainTarget { 0.5f };
    GainSmoother gain { 0.99f };
    std::atomic<float> trebleTarget { 0.5f };
    GainSmoother treble { 0.99f };
    std::atomic<float> bassTarget { 0.5f };
    GainSmoother bass { 0.99f };
    ResonantLowpass trebleFilter;
    ResonantLowpass bassFilter;
};
