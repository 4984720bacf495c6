#pragma once

#include <array>

/** How each control with a unit of its own turns its value into the bubble's text. */
namespace ValueBubbleTextTable
{
    enum class Formula
    {
        middleFrequency,   // the equaliser's middle frequency, whole hertz
        scaled,            // (value * scale + offset) * factor, one decimal, then the unit
        rotorSpeed,        // (value * 0.2 + 0.9) * scale hertz, and that times 60 RPM
        rotorRamp          // (value^3 * 4.5 + 0.5) * scale seconds
    };

    struct Row
    {
        const char* controlId;
        Formula formula;
        double scale;
        double offset;
        double factor;
        const char* unit;
    };

    extern const std::array<Row, 15> rows;
}
