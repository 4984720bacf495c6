#pragma once

/** How a control's normalised value x (0..1) becomes a value in a unit of its own. The
    signal chain applies the law with these constants and the value bubble shows it, so
    both read one row. Where the chain hands x to a block that maps it itself (the middle
    frequency, the bass decay, the delay time, the microphone angle), the row's law states
    that block's mapping for the bubble. Controls without a law show percent (or nothing)
    in the bubble. */
enum class ControlLaw
{
    none,
    middleFrequency,   // x^3 * scale + offset hertz, the equaliser's own mapping; whole hertz in the bubble
    scaled,            // x * scale + offset; the bubble shows that times factor, one decimal
    rotorSpeed,        // (x * 0.2 + 0.9) * scale hertz
    rotorRamp          // (x^3 * 4.5 + 0.5) * scale seconds
};

struct ControlUnit
{
    ControlLaw law = ControlLaw::none;
    double scale = 1.0;
    double offset = 0.0;
    double factor = 1.0;   // display only
    const char* unit = "";
};

// The laws in the single precision the signal chain sets its blocks with.

/** ControlLaw::scaled: x * scale + offset. */
inline float scaledValue (const ControlUnit& u, float x) noexcept
{
    return (float) u.scale * x + (float) u.offset;
}

/** ControlLaw::middleFrequency: the equaliser's middle frequency in hertz. */
inline float middleFrequency (const ControlUnit& u, float x) noexcept
{
    return (float) u.scale * x * x * x + (float) u.offset;
}

/** ControlLaw::rotorSpeed: the rotor speed in hertz. */
inline float rotorSpeed (const ControlUnit& u, float x) noexcept
{
    return (float) u.scale * (0.2f * x + 0.9f);
}

/** ControlLaw::rotorRamp: the rotor's ramp time in seconds. */
inline float rotorRamp (const ControlUnit& u, float x) noexcept
{
    const double r = 4.5 * (double) x * (double) x * (double) x + 0.5;
    return (float) (u.scale * r);
}
