#include "processor/HostParameters.h"
#include "core/ControlTable.h"

namespace
{
juce::NormalisableRange<float> rangeOf (const ControlInfo& row)
{
    return isDiscreteControl (row) ? juce::NormalisableRange<float> (row.minValue, row.maxValue, 1.0f, 1.0f)
                                   : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);
}
} // namespace

HostParameter::HostParameter (const ControlInfo& row)
    : juce::AudioParameterFloat (juce::ParameterID { row.id, 0 },
                                 row.name,
                                 rangeOf (row),
                                 row.defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel ({})
                                     .withCategory (juce::AudioProcessorParameter::genericParameter)
                                     .withAutomatable (true)),
      tableDefault (rangeOf (row).convertTo0to1 (row.defaultValue)),
      discrete (isDiscreteControl (row))
{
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

void HostParameter::adoptCurrentValueAsDefault() noexcept
{
    startValue.store (juce::jlimit (0.0f, 1.0f, convertTo0to1 (get())), std::memory_order_relaxed);
}

std::unique_ptr<HostParameter> makeHostParameter (const ControlInfo& row)
{
    return std::make_unique<HostParameter> (row);
}
