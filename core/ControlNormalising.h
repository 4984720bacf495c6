#pragma once

#include "core/ControlInfo.h"

/** A control's value comes in two units: its own (the table's minValue to maxValue, in
    which the table's defaults and the first-generation files are written) and the host's
    0..1. Every hand-over of a value in control units to a host parameter goes through
    these, so that the two cannot be mixed up. */

/** (controlValue - minValue) / (maxValue - minValue) of the row. */
float controlValueToNormalised (const ControlInfo& row, float controlValue);

/** The row's table default (in control units) as the host's 0..1. */
float normalisedDefault (const ControlInfo& row);
