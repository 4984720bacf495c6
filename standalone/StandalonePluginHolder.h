#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_data_structures/juce_data_structures.h>

#include "cmake/lazy-libraries/LazyLibraries.h"
#include "core/RealtimeAsyncUpdater.h"
#include "processor/HostBlockInput.h"
#include "standalone/DeviceLossWatch.h"
#include "standalone/JackAudioDeviceType.h"
#include "standalone/MidiInputGate.h"
#include "standalone/MidiOutputSender.h"

#include <atomic>
#include <memory>

namespace QvoStandalone
{
class JackAudioDevice;

/** The standalone program's host for the audio processor.

    Owns the processor, the audio device manager and the processor player; routes the
    device's audio callback and the enabled MIDI inputs into the processor, and keeps the
    device setup ("audioSetup", "shouldMuteInput") and the processor state ("filterState")
    in the standalone settings file. Lives exactly as long as the main window.
*/
class StandalonePluginHolder : private juce::AudioIODeviceCallback,
                               private juce::Value::Listener,
                               private juce::ChangeListener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    /** The device type tried first when nothing else opens a device. */
    static constexpr const char* fallbackDeviceType = "ALSA";

    StandalonePluginHolder (juce::PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName = {},
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const juce::Array<PluginInOuts>& channels = {});
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    void startPlaying();
    void stopPlaying();

    void reloadAudioDeviceState (bool enableAudioInput,
                                 const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void saveAudioDeviceState();

    void reloadPluginState();
    /** Stores the processor state in the settings file as the program quits: read,
        checked for another program's state and written under the settings folder's lock
        (waited for at most mostLockWaitAtQuitMs). When it cannot be stored, the musician
        is told and the take it held is kept in the takes folder as the program ends. */
    void savePluginState();

    /** How long a quitting program waits for the settings folder's lock that another
        program holds. */
    static constexpr int mostLockWaitAtQuitMs = 2000;

    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::AudioProcessorPlayer& getPlayer() noexcept { return player; }
    /** What the enabled MIDI devices call: the player behind a gate for overlong messages. */
    MidiInputGate& getMidiInputGate() noexcept { return midiInputGate; }
    /** What takes the organ's outgoing MIDI to the output chosen in the settings (set
        again whenever a device starts). */
    MidiOutputSender& getMidiOutputSender() noexcept { return midiOutputSender; }
    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }
    /** What is wrong with the audio device, for the window to show: the text that says the
        device went away (a JACK server that stopped), empty while a device plays. */
    juce::Value& getDeviceProblemValue() noexcept { return deviceProblem; }
    bool getProcessorHasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }
    const juce::Array<PluginInOuts>& getChannelConfiguration() const noexcept { return channelConfiguration; }
    juce::PropertySet* getSettings() const noexcept { return settings.get(); }

    /** The name of the program's JACK client, whose ports are its audio outputs (and
        inputs) and its MIDI input "midi_in". */
    static constexpr const char* jackClientName = "ZW6-II";

    /** MIDI events that arrived through the JACK MIDI port but could not be played.
        Message thread. */
    int getDroppedJackMidiEvents() const;
    /** Periods of the JACK device whose timing a late callback left uncertain (see
        JackAudioDevice::getIrregularPeriods). Message thread. */
    int getIrregularJackPeriods() const;
    /** Frames by which the JACK device's clock moved periods after the fact (see
        JackAudioDevice::getUncertainFrames). Message thread. */
    int getUncertainJackFrames() const;

    //==============================================================================
    /** The audio and MIDI device panel: the framework's device selector on this holder's
        device manager, with an optional input-mute toggle, in a dark look of its own. */
    class SettingsComponent : public juce::Component
    {
    public:
        SettingsComponent (StandalonePluginHolder& owner, juce::AudioDeviceManager& deviceManager,
                           int maxAudioInputChannels, int maxAudioOutputChannels);
        ~SettingsComponent() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }

    private:
        juce::LookAndFeel_V4 lookAndFeel;
        StandalonePluginHolder& owner;
        juce::AudioDeviceSelectorComponent deviceSelector;
        juce::Label shouldMuteLabel;
        juce::ToggleButton shouldMuteButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
    };

    /** A new settings panel with the channel limits of this processor; the caller owns it
        and sizes it. */
    std::unique_ptr<SettingsComponent> createSettingsComponent();

    /** Opens the settings panel in its own dialog window. */
    void showAudioSettingsDialog();

    /** The holder of the running standalone program's main window, or nullptr (always in
        the plug-in). */
    static StandalonePluginHolder* getInstance();

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void valueChanged (juce::Value& value) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void openFallbackDevice();
    void deviceLost (juce::AudioIODevice& device);
    void getMaximumChannelCounts (int& maxInputs, int& maxOutputs) const;

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    /** What every write of the settings file checks, under the folder's lock, of the
        processor state found there: shared with the file, which may write after this
        holder has gone. */
    struct StoredStates;
    std::shared_ptr<StoredStates> storedStates;
    bool lockGivenUpAtQuit = false;
    // What the organ's blocks send out goes through this to the output device (the player
    // is never given the device: it would write to it on the audio thread). Made before
    // the organ, which sends to it, and gone after it.
    MidiOutputSender midiOutputSender;
    std::unique_ptr<juce::AudioProcessor> processor;
    /** The framework's device manager, whose JACK type offers only clients with audio
        ports (see JackAudioDeviceType). */
    struct DeviceManager : juce::AudioDeviceManager
    {
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
        {
            juce::AudioDeviceManager::createAudioDeviceTypes (types);
            JackAudioDeviceType::replaceIn (types, jackClientName);
            // Without the sound library (bound when the framework's ALSA type is made) the
            // list goes without that type, instead of offering one that finds nothing.
            if (! LazyLibraries::whyUnusable (LazyLibraries::Library::alsa).empty())
                for (int i = types.size(); --i >= 0;)
                    if (types.getUnchecked (i)->getTypeName() == "ALSA")
                        types.remove (i);
        }
    };
    DeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    MidiInputGate midiInputGate { player };
    juce::Array<PluginInOuts> channelConfiguration;

    // A processor with audio inputs and outputs could feed its output back into its input.
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    juce::Value deviceProblem;
    DeviceLossWatch deviceLossWatch { deviceManager, [this] (juce::AudioIODevice& device) { deviceLost (device); } };

    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;

    // The JACK device that plays, from its start to its stop (the device calls no
    // callback outside them): the audio thread takes its MIDI port's events from it.
    std::atomic<JackAudioDevice*> jackDevice { nullptr };
    // What the port's events for the next block are placed in, handed to the processor.
    static constexpr int hostInputRoom = 32 * 1024;
    HostBlockInput hostInput;

    // The processor the audio callback plays, or nullptr: set after the player has it,
    // emptied before it is taken from the player and deleted. The callback marks the
    // time it runs in callbackRunning, which stopPlaying waits to see clear (both are
    // sequentially consistent: the callback marks itself before it reads the processor,
    // stopPlaying empties the hand-over before it reads the mark).
    std::atomic<juce::AudioProcessor*> processorPlaying { nullptr };
    std::atomic<bool> callbackRunning { false };
    struct InCallback
    {
        explicit InCallback (std::atomic<bool>& f) noexcept : flag (f) { flag.store (true); }
        ~InCallback() { flag.store (false); }
        std::atomic<bool>& flag;
    };
    // Tried when no processor plays, so that the try above has a lock to name.
    juce::CriticalSection noProcessor;

    // When the last device stopped (the high-resolution millisecond counter), or -1
    // while one plays or none ever did: a take counts the time until the next one starts.
    std::atomic<double> deviceStoppedAt { -1.0 };

    // The length of the device's last callback. A JACK server whose period is changed
    // while it runs (jack_bufsize) goes on calling the client it has with the new length,
    // and tells the clients that ask (the JACK device) before the next period: the
    // device stays open, its connections and the notes sounding stay, the processor
    // plays longer periods in pieces of the length it was prepared for, and the device
    // manager and the settings page are told of the length now played.
    std::atomic<int> lastCallbackLength { 0 };
    void devicePeriodChanged();
    struct CallbackLengthNotice final : RealtimeAsyncUpdater
    {
        explicit CallbackLengthNotice (StandalonePluginHolder& h) : holder (h) {}
        void handleAsyncUpdate() override { holder.devicePeriodChanged(); }
        StandalonePluginHolder& holder;
    };
    CallbackLengthNotice callbackLengthNotice { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};
} // namespace QvoStandalone
