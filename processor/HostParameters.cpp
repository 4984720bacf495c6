#include "processor/HostParameters.h"
#include "core/ControlTable.h"

#include <cmath>

namespace
{
// The rotary speed switch runs from 0 to 1 like a continuous row, and a state, a program
// and the MIDI map keep it so, but the organ plays it as three positions: slow below
// 0.25, fast above 0.75, stop between. Announced as continuous, a value a host set (0.3)
// was stored as set and came back as the position it played (0.5). It is a parameter of
// three steps (0, 0.5, 1), and a value between them is the position it plays.
bool isRotarySpeedSwitch (const ControlInfo& row)
{
    return row.id == "sld_RotarySwitch";
}

float rotarySwitchPosition (float x) noexcept
{
    return x < 0.25f ? 0.0f : x > 0.75f ? 1.0f : 0.5f;
}

const char* const rotarySwitchNames[] = { "Slow", "Stop", "Fast" };

juce::NormalisableRange<float> rangeOf (const ControlInfo& row)
{
    if (isRotarySpeedSwitch (row))
        return juce::NormalisableRange<float> (0.0f, 1.0f, 0.5f, 1.0f);

    return isDiscreteControl (row) ? juce::NormalisableRange<float> (row.minValue, row.maxValue, 1.0f, 1.0f)
                                   : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);
}
} // namespace

HostParameter::HostParameter (const ControlInfo& row)
    : juce::RangedAudioParameter (juce::ParameterID { row.id, 0 },
                                  row.name,
                                  juce::AudioProcessorParameterWithIDAttributes()
                                      .withLabel ({})
                                      .withCategory (juce::AudioProcessorParameter::genericParameter)
                                      .withAutomatable (true)),
      store (juce::ParameterID { row.id, 0 }, row.name, rangeOf (row), row.defaultValue),
      tableDefault (rangeOf (row).convertTo0to1 (row.defaultValue)),
      discrete (isDiscreteControl (row) || isRotarySpeedSwitch (row)),
      threePositions (isRotarySpeedSwitch (row))
{
}

float HostParameter::getValue() const
{
    return stored().getValue();
}

void HostParameter::setValue (float newValue)
{
    if (std::isfinite (newValue))
        stored().setValue (threePositions ? rotarySwitchPosition (newValue) : newValue);
}

float HostParameter::valueToStore (float newValue) const noexcept
{
    // The switch's position, not the framework's nearest step: at 0.75 exactly the
    // nearest step is fast, while the organ plays stop there (fast is above 0.75).
    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    return threePositions ? rotarySwitchPosition (newValue) : newValue;
}

void HostParameter::setValueFromHost (float newValue) noexcept
{
    setOnRoad (newValue, &HostParameterRoad::hostChangedParameter);
}

void HostParameter::setValueFromOrgan (float newValue) noexcept
{
    setOnRoad (newValue, &HostParameterRoad::organChangedParameter);
}

void HostParameter::setOnRoad (float newValue, void (HostParameterRoad::*tell) (int, float) noexcept) noexcept
{
    if (! std::isfinite (newValue))
        return;

    newValue = valueToStore (newValue);
    auto* const listener = road.load (std::memory_order_acquire);

    if (listener == nullptr)
    {
        setValueNotifyingHost (newValue);
        return;
    }

    stored().setValue (newValue);
    (listener->*tell) (getParameterIndex(), newValue);
}

float HostParameter::getDefaultValue() const
{
    const float start = startValue.load (std::memory_order_relaxed);
    return start >= 0.0f ? start : tableDefault;
}

int HostParameter::getNumSteps() const
{
    // Every row has an interval: discrete rows count their values, the others 1001.
    return juce::RangedAudioParameter::getNumSteps();
}

juce::String HostParameter::getText (float normalisedValue, int maximumStringLength) const
{
    if (threePositions)
        return juce::String (rotarySwitchNames[(int) (2.0f * rotarySwitchPosition (normalisedValue))]).substring (0, maximumStringLength);

    return stored().getText (normalisedValue, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const
{
    if (threePositions)
        for (int i = 0; i < 3; ++i)
            if (text.trim().equalsIgnoreCase (rotarySwitchNames[i]))
                return 0.5f * (float) i;

    return stored().getValueForText (text);
}

void HostParameter::adoptCurrentValueAsDefault() noexcept
{
    startValue.store (juce::jlimit (0.0f, 1.0f, convertTo0to1 (get())), std::memory_order_relaxed);
}

std::unique_ptr<HostParameter> makeHostParameter (const ControlInfo& row)
{
    return std::make_unique<HostParameter> (row);
}

bool setParameterFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept
{
    auto* const hostParameter = dynamic_cast<HostParameter*> (&parameter);

    if (hostParameter == nullptr)
        return false;

    hostParameter->setValueFromHost (normalisedValue);
    return true;
}

void setParameterFromOrgan (juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept
{
    if (auto* const hostParameter = dynamic_cast<HostParameter*> (&parameter))
        hostParameter->setValueFromOrgan (normalisedValue);
    else
        parameter.setValueNotifyingHost (normalisedValue);
}
