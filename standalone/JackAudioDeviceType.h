#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace QvoStandalone
{
/** The JACK device type: the program's own JACK device (JackAudioDevice, audio and MIDI
    in one client) in place of the framework's, offering as audio devices only the JACK
    clients that have audio ports facing the way asked.

    The framework's list counted every port of a client, MIDI ones too: a client with
    MIDI ports only showed up as an audio input or output. Chosen, it leaves the organ's
    audio outputs unconnected, since the server joins no audio port to a MIDI one, and
    nothing sounds. Here such a client is neither offered nor opened: a setup that names
    one (saved by an older version, which had a MIDI client of its own, "ZW6-II MIDI")
    finds no such device, as one of a client that has gone. */
class JackAudioDeviceType : public juce::AudioIODeviceType
{
public:
    /** `clientName` is the name of the program's own client, never offered as a device. */
    explicit JackAudioDeviceType (const juce::String& clientName);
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
    static void replaceIn (juce::OwnedArray<juce::AudioIODeviceType>& types, const juce::String& clientName);

private:
    const juce::String clientName;
    juce::StringArray inputNames, outputNames;
    bool scanned = false;

    JUCE_DECLARE_NON_COPYABLE (JackAudioDeviceType)
};
} // namespace QvoStandalone
