#include "ui/editor/ValueBubbleText.h"
#include "core/ControlRowData.h"
#include "core/ControlTable.h"

#include <cmath>

namespace
{
// juce::String's number formatting uses the classic locale, so the decimal point stays
// a point whatever locale the host runs in.
juce::String decimals (double value, int places)
{
    return juce::String (value, places);
}

bool showsPercent (const juce::String& id)
{
    return id.startsWithIgnoreCase ("sld")
        && ! id.startsWithIgnoreCase ("sld_db_")
        && id != "sld_VibratoChorus"
        && id != "sld_RotarySwitch";
}

// The control row's law, in double precision where the chain's block takes the value as
// it is, in the chain's single precision where the chain computes it.
juce::String textOfRow (const ControlUnit& row, double x)
{
    using F = ControlLaw;
    const juce::String unit (row.unit);

    switch (row.law)
    {
        case F::none:
            break;

        case F::middleFrequency:
            // The frequency the equaliser sets for this value, in whole hertz.
            return juce::String ((int) middleFrequency (row, (float) x)) + " " + unit;

        case F::scaled:
            return decimals ((x * row.scale + row.offset) * row.factor, 1) + " " + unit;

        case F::rotorSpeed:
        {
            // The rotor speeds are single-precision values in the engine.
            const float hz = ((float) x * 0.2f + 0.9f) * (float) row.scale;
            const float rpm = hz * 60.0f;
            return decimals (hz, 2) + " Hz (" + decimals (rpm, 1) + " RPM)";
        }

        case F::rotorRamp:
        {
            const double v = (double) (float) x;
            const double ramp = v * v * v * 4.5 + 0.5;
            return decimals (ramp * row.scale, 2) + " " + unit;
        }
    }

    return {};
}
} // namespace

juce::String ValueBubbleText::forControl (const juce::String& controlId, double value)
{
    if (! std::isfinite (value))
        return {};

    const int index = findControlIndex (controlId);
    if (index >= 0 && controlRows[(size_t) index].unit.law != ControlLaw::none)
        return textOfRow (controlRows[(size_t) index].unit, value);

    if (showsPercent (controlId))
        return juce::String ((int) (value * 100.0)) + "%";

    return {};
}
