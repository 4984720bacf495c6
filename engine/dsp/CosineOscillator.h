#pragma once

#include <array>

/** The record of a recursive cosine oscillator: five states, the recursion
    coefficient cos (2 pi f / sampleRate) and an on flag.
*/
struct CosineOscillator
{
    std::array<float, 5> state {};
    float coefficient = 0.0f;
    int on = 1;

    void setFrequency (float hz, float sampleRate) noexcept;
};
