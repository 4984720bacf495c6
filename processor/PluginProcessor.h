#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

/** The audio processor of both deliverables and the root object of the system.

    What a host sees is in place: the identity, the two stereo output buses and the 147
    host parameters built from the control table. The engine, settings, programs and
    MIDI handling join it as they are built; until then it renders silence.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Stores the current values of a sub-preset group (0 rotary, 1 reverb) under a
        name; the name "Reset" is reserved and stores nothing. */
    void storeSubPreset (int kind, const juce::String& presetName);
    /** Applies a named sub-preset; "Reset" restores the group's table defaults. */
    void applySubPreset (int kind, const juce::String& presetName);
    /** Sets every control of a rotary sub-preset to its table default. */
    void resetRotaryParameters();
    /** Writes the embedded default file into the folder when it is missing. */
    void installDefaultPresetFile (const juce::String& folder, const juce::String& fileName);

    /** The settings folder, ending with the path separator. */
    juce::String settingsFolder;
    /** A copy of the settings folder for the sub-preset files. */
    juce::String presetFolder;

    /** The buses of the instrument: output "ZW6-II" and output "Dry Organ", both stereo. */
    static BusesProperties makeBusesProperties();

private:
    void createHostParameters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
