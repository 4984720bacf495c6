#pragma once

#include "core/ControlInfo.h"

/** How a host parameter's normalised value shows on the widgets of its control. */
namespace ParameterDisplay
{
    /** minimum + (maximum - minimum) x normalised, in single precision; plus 1 for
        choice boxes ("cmb..."), whose item IDs count from 1. Whole-number controls are
        rounded to the nearest whole value, as the signal chain rounds them, so the
        surface shows the setting that sounds. */
    float widgetValue (const ControlInfo& row, float normalised) noexcept;

    /** minimum + (maximum - minimum) x normalised, without the choice-box offset. */
    float controlValue (const ControlInfo& row, float normalised) noexcept;

    /** The normalised value of a widget's value: the inverse of widgetValue. */
    float normalisedFromWidget (const ControlInfo& row, double widgetValue) noexcept;
}
