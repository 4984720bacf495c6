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

    A host's own change (the wrappers' `process()` and `run()`, on the host's audio
    thread) takes `setValueFromHost`: the value is taken atomically and the processor hears
    of it at once through its HostParameterRoad, without the framework's listener lock,
    which `setValueNotifyingHost` takes for every change. The parameter's other listeners
    are not told: the host made the change and is not told back (the wrappers ignore their
    own changes), and the editor hears of it from the processor, on the message thread.
    The organ's own change while it plays (a controller through the MIDI map) takes the
    same road with `setValueFromOrgan`; its listeners, the wrappers among them, are told
    later, from the message thread.
*/
class HostParameterRoad
{
public:
    virtual ~HostParameterRoad() = default;

    /** A host set the parameter at this index to a finite normalised value, which the
        parameter holds already. Any thread, the audio thread included: it must not lock,
        wait or allocate. */
    virtual void hostChangedParameter (int parameterIndex, float normalisedValue) noexcept = 0;

    /** The organ moved the parameter itself while it played (a controller through the
        MIDI map, the sustain pedal on the rotary switch, a drawbar preset key): as a
        host's change, and the host and the editor are to hear of it, from the message
        thread. The same promise: no lock, no wait, no allocation. */
    virtual void organChangedParameter (int parameterIndex, float normalisedValue) noexcept = 0;
};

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

    /** A host's change, on the road above: a value that is not a number is refused, one
        past an end of 0..1 is that end. Without a road (a parameter no processor holds)
        it is an ordinary notifying change. Any thread. */
    void setValueFromHost (float normalisedValue) noexcept;

    /** The organ's own change while it plays, on the road above (organChangedParameter):
        the value is taken as a host's is, without the framework's listener lock, and the
        listeners are told later, off the audio thread. Without a road it is an ordinary
        notifying change. Any thread. */
    void setValueFromOrgan (float normalisedValue) noexcept;

    /** Who hears of a host's change: the processor that holds the parameter, set once
        before any host sees it (nullptr to stop). */
    void setHostRoad (HostParameterRoad* newRoad) noexcept { road.store (newRoad, std::memory_order_release); }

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
    std::atomic<HostParameterRoad*> road { nullptr };

    /** The value a host's or the organ's change stores: finite, within 0..1, and for the
        rotary speed switch the position it plays. */
    float valueToStore (float normalisedValue) const noexcept;
    /** A host's or the organ's change: stored as it plays, and told on the road by
        `tell` (without a road, an ordinary notifying change). */
    void setOnRoad (float normalisedValue, void (HostParameterRoad::*tell) (int, float) noexcept) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};

std::unique_ptr<HostParameter> makeHostParameter (const ControlInfo& row);

/** The wrappers' way in for a host's change on the audio thread: a parameter of the
    organ takes it on its road (setValueFromHost) and true is returned; false for any
    other parameter (the wrapper's own bypass or program parameter), which the wrapper
    sets itself. */
bool setParameterFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept;

/** The organ's own change of one of its parameters while it plays (see
    HostParameter::setValueFromOrgan); any other parameter takes an ordinary notifying
    change. */
void setParameterFromOrgan (juce::AudioProcessorParameter& parameter, float normalisedValue) noexcept;
