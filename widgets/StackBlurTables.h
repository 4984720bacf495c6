#pragma once

#include <cstdint>

/** The published Stack Blur multiplier and shift tables, indexed by radius 0..254:
    a weighted running sum of a stack of radius r is scaled back to one pixel by
    (sum * stackBlurMultipliers[r]) >> stackBlurShifts[r]. */
namespace StackBlurTables
{
    constexpr int maxRadius = 254;
    extern const uint16_t multipliers[maxRadius + 1];
    extern const uint8_t shifts[maxRadius + 1];
}
