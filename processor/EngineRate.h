#pragma once

/** The rate the signal chain runs at for a host rate, and how many host samples each
    engine sample is held for. The engine never runs above `maximumEngineRate`: a higher
    host rate holds each engine sample for a whole number of host samples, and the engine
    runs at exactly host rate / that number, so pitch and time are right at every rate
    (44.1 and 48 kHz and their multiples keep 44100 or 48000 Hz). */
struct EngineRate
{
    static constexpr double maximumEngineRate = 48000.0;

    float engineRate = 44100.0f;
    /** Extra host samples per engine sample (0: one host sample each). */
    int holdFactor = 0;

    static EngineRate forHostRate (double hostRate) noexcept;
};
