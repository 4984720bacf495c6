/*
 * Stores the recursion coefficient cos (2 pi hz / sampleRate); states stay untouched.
 */
#include "engine/dsp/CosineOscillator.h"

#include <cmath>

void CosineOscillator::setFrequency (float hz, float sampleRate) noexcept
{
    coefficient = std::cos (6.2831855f * hz / sampleRate);
}
