#pragma once

#include "engine/dsp/RandomInt15.h"

/** Uniform white noise in about -1 .. 1 from 15-bit random integers. */
class WhiteNoise
{
public:
    WhiteNoise() = default;

    /** Restores the scaling constants and clears the last values. */
    void create() noexcept;

    void setSeed (unsigned int seed) noexcept { random.setSeed (seed); }

    float step (float gain) noexcept
    {
        const float u = (float) random.next() * 3.0517571e-5f;
        lastUniform = u;
        lastOutput = ((third * u * 2.0f + third * u) * 2.0f - (third - 1.0f) * 3.0f) * scale;
        return lastOutput * gain;
    }

    float getLastUniform() const noexcept { return lastUniform; }
    float getLastOutput() const noexcept { return lastOutput; }

private:
    int bits = 15;
    float fullScale = 32767.0f;
    float third = 10923.0f;
    float scale = 3.0518509e-5f;
    float lastUniform = 0.0f;
    float lastOutput = 0.0f;
    RandomInt15 random;
};
