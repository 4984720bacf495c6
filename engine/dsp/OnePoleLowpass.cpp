/*
 * Derives the one-pole coefficients from the cutoff and the stored sample rate, and each cutoff
 * change zeroes the filter's state.
 */
#include "engine/dsp/OnePoleLowpass.h"

#include <cmath>

void OnePoleLowpass::create (float cutoffHz, float rate) noexcept
{
    // Stored first, because setCutoff divides by the stored rate.
    sampleRate = rate;
    setCutoff (cutoffHz);
}

void OnePoleLowpass::setCutoff (float cutoffHz) noexcept
{
    d = std::exp (-6.2831855f * cutoffHz / sampleRate);
    a0 = 1.0f - d;
    b1 = -d;
    y1 = 0.0f;
    output = 0.0f;
}
