/*
 * Checks ValueBubbleText::forControl against a table of control ids and values, each with the
 * exact text a player should see, and checks that a value which is not a number gives no text. An
 * empty expected string means the control shows no bubble at all.
 */
#include "ui/editor/ValueBubbleText.h"

#include <gtest/gtest.h>

namespace
{
// One table row: the control id as typed, including its letter case, the slider value, and the
// exact string forControl must return.
struct BubbleCase
{
    const char* controlId;
    double value;
    const char* expected;
};

// The texts a player sees.
const BubbleCase bubbleCases[] {
    { "sld_Volume", 0.5, "50%" },
    { "sld_Volume", 0.999, "99%" },
    { "sld_Volume", 0.0, "0%" },
    { "SLD_Volume", 1.0, "100%" },                 // the percent row ignores letter case
    { "sld_MidFreq", 0.0, "400 Hz" },               // the equaliser's frequency for the value
    { "sld_MidFreq", 0.1, "407 Hz" },               // 407.6, truncated
    { "sld_MidFreq", 0.5, "1350 Hz" },
    { "sld_MidFreq", 1.0, "8000 Hz" },
    { "sld_BassDecay", 0.25, "500.0 ms" },          // a later row replaces the percent
    { "sld_RingModRate", 0.0, "80.0 Hz" },
    { "sld_RingModRate", 1.0, "3200.0 Hz" },
    { "sld_DelayTime", 0.5, "250.5 ms" },
    { "sld_DelayTime", 0.0, "1.0 ms" },
    { "sld_DelayTime", 1.0, "500.0 ms" },
    { "sld_RotaryHornSlow", 0.5, "0.77 Hz (46.2 RPM)" },
    { "sld_RotaryHornFast", 1.0, "7.59 Hz (455.4 RPM)" },
    { "sld_RotaryBassSlow", 0.0, "0.65 Hz (38.9 RPM)" },
    { "sld_RotaryBassFast", 0.0, "5.76 Hz (345.6 RPM)" },
    { "sld_RotaryHornUp", 0.5, "1.06 sec" },
    { "sld_RotaryHornDn", 1.0, "4.00 sec" },
    { "sld_RotaryBassUp", 0.0, "2.50 sec" },
    { "sld_RotaryBassDn", 1.0, "17.50 sec" },
    { "sld_RotaryMicAngle", 0.5, "90.0 deg" },
    { "sld_LimiterAttack", 0.5, "125.5 ms" },
    { "sld_LimiterRelease", 0.5, "502.5 ms" },
    // No bubble: drawbars, the two selectors, buttons, choice boxes, unknown controls.
    { "sld_db_up_a3", 0.5, "" },
    { "SLD_DB_lo_b1", 0.5, "" },
    { "sld_VibratoChorus", 0.6, "" },
    { "sld_RotarySwitch", 0.5, "" },
    { "btn_TabPercussion", 1.0, "" },
    { "cmb_Generator", 4.0, "" },
    { "vuMasterL", 0.5, "" },
};
} // namespace

// Each row is compared as a juce::String, and the failure message names the control and value, so
// a failing row is found without counting entries.
TEST (ValueBubbleText, TextsOfTheTable)
{
    for (const auto& c : bubbleCases)
        EXPECT_EQ (ValueBubbleText::forControl (c.controlId, c.value), juce::String (c.expected))
            << c.controlId << " at " << c.value;
}

// NaN is tried on a percent control and on the frequency control, so two different formatting rows
// are each checked to return an empty text.
TEST (ValueBubbleText, ValuesThatAreNoNumberShowNothing)
{
    EXPECT_TRUE (ValueBubbleText::forControl ("sld_Volume", std::nan ("")).isEmpty());
    EXPECT_TRUE (ValueBubbleText::forControl ("sld_MidFreq", std::nan ("")).isEmpty());
}
