#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace QvoStandalone
{
/** The framework's JACK device type, offering as audio devices only the JACK clients that
    have audio ports facing the way asked.

    The framework's own list counts every port of a client, MIDI ones too: a client with
    MIDI ports only shows up as an audio input or output, the organ's own MIDI input
    client ("ZW6-II MIDI") among the outputs. Chosen, it leaves the organ's audio outputs
    unconnected, since the server joins no audio port to a MIDI one, and nothing sounds.
    Here such a client is neither offered nor opened: a setup that names one (saved by an
    older version) finds no such device, as one of a client that has gone.

    Everything else is the framework's type: its devices, its scan, its names. */
class JackAudioDeviceType : public juce::AudioIODeviceType,
                            private juce::AudioIODeviceType::Listener
{
public:
    /** Wraps the framework's JACK type (nullptr: a type that offers nothing). */
    explicit JackAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> frameworkType);
    ~JackAudioDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** The server's period changed while a device of this type plays (jack_bufsize).
        Tells the type's listeners, the device manager among them, which takes the
        device's new length into its setup and tells its own listeners. Message thread. */
    void periodChanged() { callDeviceChangeListeners(); }

    /** Takes the framework's JACK type out of the list, when it is there, and puts this
        one in its place. */
    static void replaceIn (juce::OwnedArray<juce::AudioIODeviceType>& types);

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> inner;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE (JackAudioDeviceType)
};
} // namespace QvoStandalone
