#include "processor/HostParameters.h"
#include "core/ControlTable.h"

#include <cmath>

namespace
{
juce::NormalisableRange<float> rangeOf (const ControlInfo& row)
{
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
      discrete (isDiscreteControl (row))
{
}

float HostParameter::getValue() const
{
    return stored().getValue();
}

void HostParameter::setValue (float newValue)
{
    if (std::isfinite (newValue))
        stored().setValue (newValue);
}

void HostParameter::setValueFromHost (float newValue) noexcept
{
    if (! std::isfinite (newValue))
        return;

    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    auto* const listener = road.load (std::memory_order_acquire);

    if (listener == nullptr)
    {
        setValueNotifyingHost (newValue);
        return;
    }

    stored().setValue (newValue);
    listener->hostChangedParameter (getParameterIndex(), newValue);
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
    return stored().getText (normalisedValue, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const
{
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
