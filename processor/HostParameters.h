#pragma once

#include "core/ControlInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The host parameter of one control-table row: discrete rows run from their minimum to
    their maximum in steps of 1, all others from 0 to 1 in steps of 0.001.

    Its default is the row's default until the processor has put its first sound in
    place (the first program, applied at construction); from then on the default is the
    value that sound gave it. Hosts take the declared default as a new instance's value
    (a VST3 host reads it from the parameter information, and the framework's VST3
    controller starts every value there), so what they show is what the organ plays.
*/
class HostParameter final : public juce::AudioParameterFloat
{
public:
    explicit HostParameter (const ControlInfo& row);

    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return discrete; }
    bool isBoolean() const override { return false; }

    /** Makes the current value the declared default; called once the first sound of a
        new instance is in place, before any host reads the parameter information. */
    void adoptCurrentValueAsDefault() noexcept;

    /** The row's own default, normalised. */
    float getTableDefault() const noexcept { return tableDefault; }

private:
    const float tableDefault;
    const bool discrete;
    std::atomic<float> startValue { -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};

std::unique_ptr<HostParameter> makeHostParameter (const ControlInfo& row);
