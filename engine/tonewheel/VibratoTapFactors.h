#pragma once

#include <array>

/** The eight scanner taps of each vibrato depth, as fractions of the depth in
    milliseconds. Row 0 serves V1 and C1, row 1 V2 and C2, row 2 V3 and C3. */
inline constexpr std::array<std::array<float, 8>, 3> vibratoTapFactors { {
    { 0.061f, 0.122f, 0.183f, 0.244f, 0.305f, 0.366f, 0.427f, 0.488f },
    { 0.061f, 0.122f, 0.244f, 0.366f, 0.488f, 0.611f, 0.672f, 0.733f },
    { 0.061f, 0.183f, 0.366f, 0.549f, 0.733f, 0.916f, 1.038f, 1.099f },
} };
