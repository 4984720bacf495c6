// The controls whose bubble shows a unit other than percent. The scales are those of
// the signal chain's own mapping of each control, so the bubble tells what sounds.

#include "ui/editor/ValueBubbleTextTable.h"

namespace ValueBubbleTextTable
{
using F = Formula;

// The single-precision constants are written as floats on purpose: the texts follow
// the arithmetic the engine does with them.
const std::array<Row, 15> rows {{
    // control ID            formula             scale           offset         factor  unit
    { "sld_MidFreq",        F::middleFrequency, 0.0,            0.0,           1.0,    "Hz" },
    { "sld_BassDecay",      F::scaled,          2000.0,         0.0,           1.0,    "ms" },
    { "sld_RingModRate",    F::scaled,          (double) 3.9f,  (double) 0.1f, 800.0,  "Hz" },
    { "sld_DelayTime",      F::scaled,          499.0,          1.0,           1.0,    "ms" },
    { "sld_RotaryHornSlow", F::rotorSpeed,      (double) 0.77f, 0.0,           1.0,    "" },
    { "sld_RotaryHornFast", F::rotorSpeed,      (double) 6.9f,  0.0,           1.0,    "" },
    { "sld_RotaryBassSlow", F::rotorSpeed,      (double) 0.72f, 0.0,           1.0,    "" },
    { "sld_RotaryBassFast", F::rotorSpeed,      (double) 6.4f,  0.0,           1.0,    "" },
    { "sld_RotaryHornUp",   F::rotorRamp,       1.0,            0.0,           1.0,    "sec" },
    { "sld_RotaryHornDn",   F::rotorRamp,       (double) 0.8f,  0.0,           1.0,    "sec" },
    { "sld_RotaryBassUp",   F::rotorRamp,       5.0,            0.0,           1.0,    "sec" },
    { "sld_RotaryBassDn",   F::rotorRamp,       3.5,            0.0,           1.0,    "sec" },
    { "sld_RotaryMicAngle", F::scaled,          180.0,          0.0,           1.0,    "deg" },
    { "sld_LimiterAttack",  F::scaled,          249.0,          1.0,           1.0,    "ms" },
    { "sld_LimiterRelease", F::scaled,          995.0,          5.0,           1.0,    "ms" },
}};
}
