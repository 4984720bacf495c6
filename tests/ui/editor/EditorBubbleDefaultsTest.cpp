// The value bubble's text for every host parameter at its default, as a fresh instrument
// shows it; the whole table is kept in the test output for reading.

#include "tests/ui/editor/EditorTestSupport.h"

#include "engine/chain/OrganSignalChain.h"
#include "processor/HostParameters.h"
#include "ui/editor/ParameterDisplay.h"
#include "ui/editor/ValueBubbleText.h"

using namespace EditorTest;

// Each host parameter's table default is turned into the value its widget would hold, and then
// into the bubble text. A control named in the expected map must match its text exactly. Drawbars
// and every control not named "sld…" must show no text. Every other slider must show a percentage.
TEST (EditorBubble, TextsAtTheDefaults)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    // The middle frequency comes from the signal chain, so its expected text is built from this
    // number at run time; requiring more than 20 fails early if the chain gives no usable
    // frequency.
    const float middleFrequency = p.signalChain->getMiddleFrequency();
    ASSERT_GT (middleFrequency, 20.0f);

    const std::map<juce::String, juce::String> expected {
        { "sld_Volume", "50%" },
        { "sld_Reverb", "10%" },
        { "sld_MidFreq", juce::String ((int) middleFrequency) + " Hz" },
        { "sld_BassDecay", "0.0 ms" },
        { "sld_RingModRate", "80.0 Hz" },
        { "sld_DelayTime", "250.5 ms" },
        { "sld_RotaryHornSlow", "0.77 Hz (46.2 RPM)" },
        { "sld_RotaryHornFast", "6.90 Hz (414.0 RPM)" },
        { "sld_RotaryBassSlow", "0.72 Hz (43.2 RPM)" },
        { "sld_RotaryBassFast", "6.40 Hz (384.0 RPM)" },
        { "sld_RotaryHornUp", "1.06 sec" },
        { "sld_RotaryHornDn", "0.85 sec" },
        { "sld_RotaryBassUp", "5.31 sec" },
        { "sld_RotaryBassDn", "3.72 sec" },
        { "sld_RotaryMicAngle", "90.0 deg" },
        { "sld_LimiterAttack", "125.5 ms" },
        { "sld_LimiterRelease", "502.5 ms" },
        { "sld_db_up_a1", "" },
        { "sld_VibratoChorus", "" },
        { "sld_RotarySwitch", "" },
        { "cmb_Generator", "" },
        { "btn_TabPercussion", "" },
    };

    // One padded row per control is collected here and written to the output folder at the end, so
    // the whole list can be read after a run.
    juce::StringArray table;
    int withText = 0;
    for (int i = 0; i < numControls; ++i)
    {
        const auto& row = controlInfoTable[(size_t) i];
        // The table's default: a new instance declares its first program's values.
        auto* parameter = dynamic_cast<HostParameter*> (p.getParameters()[i]);
        ASSERT_NE (parameter, nullptr) << row.id;
        const float shown = ParameterDisplay::widgetValue (row, parameter->getTableDefault());
        const auto text = ValueBubbleText::forControl (row.id, shown);
        table.add (row.id.paddedRight (' ', 28) + text);
        withText += text.isNotEmpty() ? 1 : 0;

        if (auto it = expected.find (row.id); it != expected.end())
            EXPECT_EQ (text, it->second) << row.id;
        else if (row.id.startsWith ("sld_db_") || ! row.id.startsWith ("sld"))
            EXPECT_TRUE (text.isEmpty()) << row.id << ": " << text;
        else
            EXPECT_TRUE (text.endsWith ("%")) << row.id << ": " << text;
    }
    // Empty text is allowed for many rows, so this lower bound is what fails if the bubble stopped
    // producing text altogether.
    EXPECT_GT (withText, 40);

    outputFolder().getChildFile ("bubble-texts-at-defaults.txt").replaceWithText (table.joinIntoString ("\n") + "\n");
}
