#pragma once

#include <limits>

/** The rate the signal chain runs at for a host rate, and how many host samples each
    engine sample is held for. The engine never runs above `maximumEngineRate`: a higher
    host rate holds each engine sample for a whole number of host samples, and the engine
    runs at exactly host rate / that number, so pitch and time are right at every rate
    (44.1 and 48 kHz and their multiples keep 44100 or 48000 Hz). */
struct EngineRate
{
    static constexpr double maximumEngineRate = 48000.0;
    /** The lowest host rate the organ plays. Below it the engine's filters and the
        rotary's and the effects' time constants leave the range they are made for, and
        the output rises far past full scale. */
    static constexpr double lowestHostRate = 8000.0;

    /** True for a rate the organ plays: finite, and no lower than lowestHostRate. */
    static constexpr bool isPlayable (double hostRate) noexcept
    {
        return hostRate >= lowestHostRate && hostRate <= std::numeric_limits<double>::max();
    }

    float engineRate = 44100.0f;
    /** Extra host samples per engine sample (0: one host sample each). */
    int holdFactor = 0;

    static EngineRate forHostRate (double hostRate) noexcept;
};
