/*
 * Backs exact value entry for sliders. It holds a table, built once on first use, of the sliders
 * that have a range and prompt of their own, and converts between a slider's 0..1 position and the
 * number typed for it. textFromPosition and positionFromText undo each other under the same
 * exponent, while limitedValue only clamps. positionFromText and limitedValue read just the
 * leading number of a text, whereas isNumber judges the whole text.
 */
#include "ui/editor/ValuePrompts.h"

#include <cmath>

namespace ValuePrompts
{
namespace
{
    constexpr const char* drawbarPrompt = "Enter new value in ms between 0 and 8.";

    double limit (double value, double minimum, double maximum)
    {
        // A text that is not a number counts as 0 and is then limited like any other.
        if (! std::isfinite (value))
            value = 0.0;
        // Clamps to minimum..maximum. For example, with range 1..500, 0 gives 1 and 800 gives 500;
        // NaN or infinity first becomes 0 and so also gives 1.
        return minimum > value ? minimum : std::min (value, maximum);
    }
}

const std::vector<Row>& rows()
{
    // The lambda runs once, on the first call, and every later call returns the same vector.
    static const std::vector<Row> table = []
    {
        std::vector<Row> list;
        // Makes 36 drawbar rows with the four sets interleaved per number: sld_db_up_a1,
        // sld_db_up_b1, sld_db_lo_a1, sld_db_lo_b1, then the same four with 2, and so on up to 9.
        // Every row keeps the default exponent of 1.
        for (int n = 1; n <= 9; ++n)
            for (const char* set : { "sld_db_up_a", "sld_db_up_b", "sld_db_lo_a", "sld_db_lo_b" })
                list.push_back ({ set + juce::String (n), "panel_main", 0.0, 8.0, drawbarPrompt });

        list.push_back ({ "sld_db_pd_1", "panel_main", 0.0, 8.0, drawbarPrompt });
        list.push_back ({ "sld_db_pd_2", "panel_main", 0.0, 8.0, drawbarPrompt });
        // These four rows, and the two above, come after the drawbars, so the table holds 42 rows
        // in this order.
        list.push_back ({ "sld_DelayTime", "panel_edit_effects", 1.0, 500.0, "Enter new value in ms between 1 and 500." });
        list.push_back ({ "sld_RotaryMicAngle", "panel_edit_effects", 0.0, 180.0, "Enter new value in ms between 0 and 180." });
        list.push_back ({ "sld_LimiterAttack", "panel_edit_effects", 1.0, 250.0, "Enter new value in ms between 1 and 250." });
        list.push_back ({ "sld_LimiterRelease", "panel_edit_effects", 5.0, 1000.0, "Enter new value in ms between 5 and 1000." });
        return list;
    }();
    return table;
}

juce::String textFromPosition (double position, double minimum, double maximum, float exponent)
{
    // Example: position 0.25 with exponent 2 and range 0..8 gives sqrt(0.25) = 0.5, which is shown
    // as "4.0"; positionFromText turns "4" back into 0.5^2 = 0.25.
    const float shaped = std::pow ((float) position, 1.0f / exponent);
    const double shown = (maximum - minimum) * (double) shaped + minimum;
    return juce::String::formatted ("%.1f", shown);
}

double positionFromText (const juce::String& text, double minimum, double maximum, float exponent)
{
    // An empty or reversed range would divide by zero or by a negative width, so such a slider
    // gets position 0.
    if (maximum <= minimum)
        return 0.0;
    const double value = limit (text.getDoubleValue(), minimum, maximum);
    // The clamped value keeps the ratio within 0..1 before the exponent is applied.
    return std::pow ((value - minimum) / (maximum - minimum), (double) exponent);
}

double limitedValue (const juce::String& text, double minimum, double maximum)
{
    return limit (text.getDoubleValue(), minimum, maximum);
}

bool isNumber (const juce::String& text)
{
    auto digits = text.trim();
    if (digits.startsWithChar ('-'))
        digits = digits.substring (1);

    const int point = digits.indexOfChar ('.');
    // Only the first point is removed, so a second one stays and fails the digit check: "1.2.3" is
    // rejected, "-.5" is accepted, and "-" or "." alone leaves nothing and is rejected.
    // Surrounding spaces are trimmed first.
    if (point >= 0)
        digits = digits.substring (0, point) + digits.substring (point + 1);

    return digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

juce::String plainPrompt (double minimum, double maximum)
{
    // The range is shown in juce::String's default formatting of a double.
    return "Enter a value between " + juce::String (minimum) + " and " + juce::String (maximum) + ": ";
}
}
