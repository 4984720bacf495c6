#pragma once

/** The conversion of a meter value into the 0..1 level a bar meter shows: unless the
    meter is linear, dB = 20 log10 (x) (minus infinity for 0), clamped to the meter's range
    and normalised; a linear meter takes x unchanged. The result is clamped to 0..1, and a
    value that is not a number gives 0. */
namespace MeterScale
{
    float levelFromValue (float x, bool linear, float dbMinimum, float dbMaximum);
}
