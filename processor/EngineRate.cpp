#include "processor/EngineRate.h"

#include <algorithm>
#include <cmath>

EngineRate EngineRate::forHostRate (double hostRate) noexcept
{
    EngineRate result;
    if (! std::isfinite (hostRate) || hostRate <= 0.0)
        return result;

    // The smallest hold that brings the engine down to the maximum; the tiny allowance
    // keeps an exact multiple (96000 = 2 x 48000) from rounding up.
    const int group = std::max (1, (int) std::ceil (hostRate / maximumEngineRate - 1.0e-9));
    result.engineRate = (float) (hostRate / group);
    result.holdFactor = group - 1;
    return result;
}
