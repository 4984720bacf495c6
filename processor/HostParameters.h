#pragma once

#include "core/ControlInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The host parameter of one control-table row: discrete rows run from their minimum to
    their maximum in steps of 1, the rotary speed switch from 0 to 1 in three steps
    (slow, stop, fast: the positions it plays), all others from 0 to 1 in steps of 0.001.

    Its default is the row's default until the processor has put its first sound in
    place (the first program, applied at construction); from then on the default is the
    value that sound gave it. Hosts take the declared default as a new instance's value
    (a VST3 host reads it from the parameter information, and the framework's VST3
    controller starts every value there), so what they show is what the organ plays.

    A normalised value that is not a number (NaN, or an infinity) is refused, whoever
    sets it: the parameter keeps its last value, so that neither the host's state nor a
    program stored afterwards carries it. The framework's float parameter clamps an
    infinity to an end of the range and keeps NaN as it is, and offers no way to refuse
    a value before it takes it; it holds the value, its range and its text here, behind
    this parameter's own checks.
*/
class HostParameter final : public juce::RangedAudioParameter
{
public:
    explicit HostParameter (const ControlInfo& row);

    /** The value in the row's range (not normalised). */
    float get() const noexcept { return store.get(); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return store.range; }
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return discrete; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    /** Makes the current value the declared default; called once the first sound of a
        new instance is in place, before any host reads the parameter information. */
    void adoptCurrentValueAsDefault() noexcept;

    /** The row's own default, normalised. */
    float getTableDefault() const noexcept { return tableDefault; }

private:
    juce::AudioProcessorParameter& stored() noexcept { return store; }
    const juce::AudioProcessorParameter& stored() const noexcept { return store; }

    juce::AudioParameterFloat store;
    const float tableDefault;
    const bool discrete;
    const bool threePositions;   // the rotary speed switch: slow, stop, fast
    std::atomic<float> startValue { -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};

std::unique_ptr<HostParameter> makeHostParameter (const ControlInfo& row);
