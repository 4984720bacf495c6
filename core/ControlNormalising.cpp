/*
 * Maps a value linearly onto 0..1 by the row's bounds: Split Note 60 in 48..84 gives 1/3.
 */
#include "core/ControlNormalising.h"

float controlValueToNormalised (const ControlInfo& row, float controlValue)
{
    return (controlValue - row.minValue) / (row.maxValue - row.minValue);
}

float normalisedDefault (const ControlInfo& row)
{
    return controlValueToNormalised (row, row.defaultValue);
}
