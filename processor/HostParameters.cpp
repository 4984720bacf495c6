#include "processor/HostParameters.h"
#include "core/ControlTable.h"

std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> makeHostParameter (const ControlInfo& row)
{
    const bool discrete = isDiscreteControl (row);
    const auto range = discrete ? juce::NormalisableRange<float> (row.minValue, row.maxValue, 1.0f, 1.0f)
                                : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);

    auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true)
                          .withDiscrete (discrete)
                          .withBoolean (false);

    return std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (juce::ParameterID { row.id, 0 },
                                                                            row.name,
                                                                            range,
                                                                            row.defaultValue,
                                                                            attributes);
}
