/*
 * Resets every field to its initial value except the random generator's state.
 */
#include "engine/dsp/WhiteNoise.h"

void WhiteNoise::create() noexcept
{
    bits = 15;
    fullScale = 32767.0f;
    third = 10923.0f;
    scale = 3.0518509e-5f;
    lastUniform = 0.0f;
    lastOutput = 0.0f;
}
