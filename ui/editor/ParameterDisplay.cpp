/*
 * Converts between a host parameter's normalised value, from 0 to 1, and the range of its control,
 * for showing on widgets and for reading them back.
 */
#include "ui/editor/ParameterDisplay.h"
#include "core/ControlTable.h"

#include <cmath>

namespace
{
float clampedNormalised (float n) noexcept
{
    // NaN and infinities read as 0, so a bad host value shows the minimum.
    return std::isfinite (n) ? juce::jlimit (0.0f, 1.0f, n) : 0.0f;
}
}

float ParameterDisplay::controlValue (const ControlInfo& row, float normalised) noexcept
{
    return row.minValue + (row.maxValue - row.minValue) * clampedNormalised (normalised);
}

float ParameterDisplay::widgetValue (const ControlInfo& row, float normalised) noexcept
{
    float v = controlValue (row, normalised);
    if (row.id.startsWith ("cmb"))
        v += 1.0f;
    // Rounding comes after the choice-box offset: a box with range 0..4 at 0.3 gives 1.2, then
    // 2.2, and shows as item 2.
    if (isDiscreteControl (row))
        v = (float) juce::roundToInt (v);
    return v;
}

float ParameterDisplay::normalisedFromWidget (const ControlInfo& row, double widgetValue) noexcept
{
    // An empty or inverted range has no inverse, so it reads as 0 instead of dividing by zero or
    // by a negative span.
    if (! std::isfinite (widgetValue) || row.maxValue <= row.minValue)
        return 0.0f;

    double v = widgetValue;
    if (row.id.startsWith ("cmb"))
        v -= 1.0;   // a choice box reports item IDs counted from 1
    const double n = (v - row.minValue) / ((double) row.maxValue - row.minValue);
    return (float) juce::jlimit (0.0, 1.0, n);
}
