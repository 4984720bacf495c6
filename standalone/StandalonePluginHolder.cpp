#include "standalone/StandalonePluginHolder.h"
#include "standalone/JackAudioDevice.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneOrgan.h"
#include "standalone/StoredPluginState.h"
#include "core/AudioThreadMarker.h"
#include "core/files/SettingsFile.h"
#include "core/files/UserFiles.h"
#include "processor/PluginProcessor.h"

#include <limits>
#include <thread>


namespace QvoStandalone
{
/** The processor states this program read or wrote in the settings, and those of other
    programs whose take it kept: any other found in the file was written by another
    program sharing it since this one last looked. Checked at every write of the file,
    with the folder's lock held, so that no other program writes between the check and
    the write. */
struct StandalonePluginHolder::StoredStates
{
    static constexpr const char* key = "filterState";

    juce::StringArray known;
    // The organ, while it lives; and whether the write under way stores a state of its
    // own (the quit), which replaces another program's once that one's take is kept.
    PluginProjectAudioProcessor* organ = nullptr;
    bool replacing = false, replaced = true;
    juce::String fileName;

    void check (const juce::StringPairArray& onDisk, juce::StringPairArray& toWrite)
    {
        const auto theirs = onDisk[key];
        if (theirs.isEmpty() || theirs == toWrite[key] || known.contains (theirs))
            return;

        // Another program's state, written since this one last looked.
        juce::MemoryBlock other;
        if (replacing && organ != nullptr && StoredPluginState::decode (theirs, other))
        {
            if (organ->keepTakeOfState (other, "another ZW6-II program that shares the settings file " + fileName))
            {
                known.add (theirs);
                return;
            }
            replaced = false;
        }

        // Any other write keeps it: this program's copy takes it in (without counting
        // its take as kept: a state of this program's own still keeps that take first).
        toWrite.set (key, theirs);
    }
};

StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<PluginInOuts>& channels)
    : settings (settingsToUse, takeOwnershipOfSettings),
      storedStates (std::make_shared<StoredStates>()),
      channelConfiguration (channels)
{
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;
    hostInput.midi.ensureSize ((size_t) hostInputRoom);

    createPlugin();

    // Every write of the settings file, whenever it comes, is made under the folder's
    // lock and checks the state it finds there first.
    if (auto* file = dynamic_cast<UserFiles::SettingsFile*> (settings.get()))
    {
        storedStates->fileName = file->getFile().getFullPathName();
        file->guardWrites ([states = storedStates] (const juce::StringPairArray& onDisk, juce::StringPairArray& toWrite)
        {
            states->check (onDisk, toWrite);
        });
    }

    if (preferredSetupOptions != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    init (getNumInputChannels() > 0, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    deviceManager.removeChangeListener (this);

    deletePlugin();
    saveAudioDeviceState();

    deviceManager.removeMidiInputDeviceCallback ({}, &midiInputGate);
    deviceManager.removeAudioCallback (this);
}

void StandalonePluginHolder::createPlugin()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<StandaloneOrgan> (midiOutputSender);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The standalone program plays the main output only (the dry-organ bus stays off).
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;

    // The events of the JACK MIDI port reach the processor at their samples, not through
    // the player's collector, which places what it gets by the wall clock.
    if (auto* organ = dynamic_cast<PluginProjectAudioProcessor*> (processor.get()))
        organ->setHostBlockInput (&hostInput);

    storedStates->organ = dynamic_cast<PluginProjectAudioProcessor*> (processor.get());
}

void StandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    storedStates->organ = nullptr;
    processor = nullptr;
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (! channelConfiguration.isEmpty())
        return channelConfiguration[0].numIns;
    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (! channelConfiguration.isEmpty())
        return channelConfiguration[0].numOuts;
    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

void StandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &midiInputGate);
    deviceManager.addChangeListener (this);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, options.get());
    reloadPluginState();
    startPlaying();
}

void StandalonePluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
    processorPlaying.store (processor.get());
}

void StandalonePluginHolder::stopPlaying()
{
    // The audio thread takes the processor from the hand-over without a lock: once it is
    // empty and no callback runs, none will reach the processor again, and the owner may
    // delete it. A callback lasts a period at most, so the wait is short.
    processorPlaying.store (nullptr);
    while (callbackRunning.load())
        std::this_thread::yield();

    player.setProcessor (nullptr);
}

//==============================================================================
void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput,
                                                     const juce::String& preferredDefaultDeviceName,
                                                     const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        // The device state is a document of its own inside a value: parsed with the same
        // nesting limit as the file around it.
        savedState = UserFiles::parseXml (settings->getValue ("audioSetup"));
        shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
    }

    (void) deviceManager.initialise (enableAudioInput ? getNumInputChannels() : 0,
                                     getNumOutputChannels(),
                                     savedState.get(),
                                     true,
                                     preferredDefaultDeviceName,
                                     preferredSetupOptions);

    if (deviceManager.getCurrentAudioDevice() == nullptr)
        openFallbackDevice();
}

void StandalonePluginHolder::openFallbackDevice()
{
    deviceManager.closeAudioDevice();

    // The fallback type first, then every other type in the framework's order.
    juce::Array<juce::AudioIODeviceType*> candidates;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == fallbackDeviceType)
            candidates.add (type);
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (! candidates.contains (type))
            candidates.add (type);

    for (auto* type : candidates)
    {
        type->scanForDevices();
        const auto outputs = type->getDeviceNames (false);
        if (outputs.isEmpty())
            continue;

        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);

        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = outputs[0];
        setup.inputDeviceName = {};
        setup.sampleRate = 0;
        setup.bufferSize = 0;
        setup.useDefaultInputChannels = true;
        setup.useDefaultOutputChannels = true;
        (void) deviceManager.setAudioDeviceSetup (setup, true);

        if (deviceManager.getCurrentAudioDevice() != nullptr)
            return;
    }

    // Nothing to open: the settings panel still shows the fallback type, with its empty
    // device list, rather than no type at all. This is no choice of the user's to keep.
    if (! candidates.isEmpty())
        deviceManager.setCurrentAudioDeviceType (candidates.getFirst()->getTypeName(), false);
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    auto xml = deviceManager.createStateXml();
    settings->setValue ("audioSetup", xml.get());
    settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

//==============================================================================
void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    // A count its text cannot hold is never handed to the framework's decoder, which
    // would make room for it first.
    juce::MemoryBlock data;
    const auto stored = settings->getValue (StoredStates::key);
    storedStates->known.addIfNotAlreadyThere (stored);
    if (StoredPluginState::decode (stored, data) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    const auto text = data.toBase64Encoding();
    auto* organ = dynamic_cast<PluginProjectAudioProcessor*> (processor.get());
    auto* file = dynamic_cast<UserFiles::SettingsFile*> (settings.get());

    if (file == nullptr || organ == nullptr)
    {
        settings->setValue (StoredStates::key, text);
        return;
    }

    // Another program on the same settings file may have saved its state (and the take
    // it had not saved) since this one read it: this state replaces it, and that take
    // goes into the takes folder first. When it cannot, the file keeps it. The file is
    // read, checked and written under the folder's lock (StoredStates::check), so that
    // two programs quitting at the same instant each find the other's state. The wait
    // for a lock another program keeps is bounded: a quit never hangs on a stopped one.
    const bool hadState = settings->containsKey (StoredStates::key);
    const auto before = settings->getValue (StoredStates::key);
    storedStates->known.addIfNotAlreadyThere (text);
    settings->setValue (StoredStates::key, text);

    storedStates->replacing = true;
    storedStates->replaced = true;
    const bool written = file->save (lockGivenUpAtQuit ? 0 : mostLockWaitAtQuitMs);
    storedStates->replacing = false;

    if (written && storedStates->replaced)
        return;

    // Not stored: the take it held is kept at the organ's end, as though no state had
    // been given. The file keeps what it held.
    organ->forgetStateGiven();
    if (written)
        return;   // the other program's state stays, its take not kept: told by the organ

    {
        const juce::ScopedLock sl (settings->getLock());
        if (hadState)
            settings->getAllProperties().set (StoredStates::key, before);
        else
            settings->getAllProperties().remove (StoredStates::key);
    }

    const auto lockProblem = file->getLockProblem();
    lockGivenUpAtQuit = lockGivenUpAtQuit || lockProblem.isNotEmpty();
    organ->tellLasting ({ "This program's state could not be stored in the settings file " + file->getFile().getFullPathName() + ": "
                          + (lockProblem.isNotEmpty() ? "its folder " + lockProblem : juce::String ("it could not be written"))
                          + ". The take played since it was last saved is kept in the takes folder as the program ends." });
}

//==============================================================================
void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                               float* const* outputChannelData, int numOutputChannels,
                                                               int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Whatever thread the device calls from (a test's device may call from the message
    // thread), what this asks of the message thread is handed over without a post.
    const AudioThreadMarker::Scope renderingAudio;

    if (muteInput.load (std::memory_order_relaxed))
    {
        // Silence in place of the device's input; a block longer than the device announced
        // gets no input channels at all rather than a read past the silent buffer.
        if (numSamples <= emptyBuffer.getNumSamples() && numInputChannels <= emptyBuffer.getNumChannels())
        {
            emptyBuffer.clear();
            inputChannelData = emptyBuffer.getArrayOfReadPointers();
        }
        else
        {
            inputChannelData = nullptr;
            numInputChannels = 0;
        }
    }

    if (lastCallbackLength.exchange (numSamples, std::memory_order_relaxed) != numSamples)
        callbackLengthNotice.triggerAsyncUpdate();

    if (auto* jack = jackDevice.load (std::memory_order_relaxed))
        jack->takeBlockEvents (numSamples, hostInput.midi, hostInputRoom, hostInput.samplesDropped);

    // The audio thread waits on nothing: while another thread holds the processor (an
    // editor coming or going), the period is played silent; the port's events wait for
    // the next block, and a take counts the period's time, as for a period missed. The
    // processor's lock is one a thread may take again: held here, the player's own try
    // of it succeeds. The processor is taken from the hand-over (see stopPlaying), never
    // from the pointer that owns it.
    const InCallback inCallback (callbackRunning);
    auto* const playing = processorPlaying.load();
    const juce::ScopedTryLock processing (playing != nullptr ? playing->getCallbackLock() : noProcessor);
    if (playing == nullptr || ! processing.isLocked())
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

        if (playing != nullptr)
            hostInput.samplesDropped += juce::jmin (numSamples, std::numeric_limits<int>::max() - juce::jmax (0, hostInput.samplesDropped));
        return;
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels,
                                             numSamples, context);
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    lastCallbackLength.store (device->getCurrentBufferSizeSamples(), std::memory_order_relaxed);

    // While no device played (a device change, a server that went away and an output
    // chosen again), a take being recorded went on in the musician's time: the first
    // block of the new device counts that time as silence, at the new rate. The device is
    // not running yet, so the audio thread does not touch the count meanwhile.
    if (const auto stoppedAt = deviceStoppedAt.exchange (-1.0); stoppedAt >= 0.0)
    {
        const auto silentSamples = (juce::Time::getMillisecondCounterHiRes() - stoppedAt) * 0.001 * device->getCurrentSampleRate();
        const auto room = (double) (std::numeric_limits<int>::max() - juce::jmax (0, hostInput.samplesDropped));
        hostInput.samplesDropped += (int) juce::jlimit (0.0, room, silentSamples);
    }

    player.audioDeviceAboutToStart (device);
    midiOutputSender.setOutput (deviceManager.getDefaultMidiOutput());

    auto* jack = dynamic_cast<JackAudioDevice*> (device);
    if (jack != nullptr)
        jack->restartClock();
    jackDevice.store (jack);
}

void StandalonePluginHolder::audioDeviceStopped()
{
    deviceStoppedAt.store (juce::Time::getMillisecondCounterHiRes());
    jackDevice.store (nullptr);
    // What the blocks sent goes out before the output device may be closed.
    midiOutputSender.setOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);

    deviceLossWatch.deviceStopped();
}

void StandalonePluginHolder::deviceLost (juce::AudioIODevice& device)
{
    const auto text = "The " + device.getTypeName() + " audio device \"" + device.getName()
                    + "\" has gone away: nothing sounds until an output is chosen again.";
    juce::Logger::writeToLog ("ZW6-II: " + text);
    deviceProblem = text;

    // Left in place, the closed device would stay the current one, with a rate of 0 Hz
    // on the settings page, and choosing it again would change no setting and so open
    // nothing. The setup it was opened with stays the one saved for the next start.
    deviceManager.closeAudioDevice();
    deviceManager.sendChangeMessage();
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    muteInput.store ((bool) value.getValue(), std::memory_order_relaxed);
}

void StandalonePluginHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
        deviceProblem = juce::String();

}

void StandalonePluginHolder::devicePeriodChanged()
{
    // The device manager keeps the length it opened the device with in its setup until
    // the device's type reports a change. Left so, a listener that applies the setup it
    // shows (the device page refills its list of lengths, and the list's change applies
    // the length it holds) would have the device opened again, at the new length: a new
    // JACK client, every connection of the old one gone and every note stopped. Told
    // through the type, the manager takes the new length into its setup, then tells its
    // listeners, the device page among them.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (auto* jack = dynamic_cast<JackAudioDeviceType*> (type); jack != nullptr && jack->getTypeName() == device->getTypeName())
            {
                jack->periodChanged();
                return;
            }

    deviceManager.sendChangeMessage();
}

int StandalonePluginHolder::getDroppedJackMidiEvents() const
{
    auto* jack = dynamic_cast<JackAudioDevice*> (deviceManager.getCurrentAudioDevice());
    return jack != nullptr ? jack->getDroppedEvents() : 0;
}

int StandalonePluginHolder::getIrregularJackPeriods() const
{
    auto* jack = dynamic_cast<JackAudioDevice*> (deviceManager.getCurrentAudioDevice());
    return jack != nullptr ? jack->getIrregularPeriods() : 0;
}

int StandalonePluginHolder::getUncertainJackFrames() const
{
    auto* jack = dynamic_cast<JackAudioDevice*> (deviceManager.getCurrentAudioDevice());
    return jack != nullptr ? jack->getUncertainFrames() : 0;
}

//==============================================================================
void StandalonePluginHolder::getMaximumChannelCounts (int& maxInputs, int& maxOutputs) const
{
    maxInputs = 0;
    maxOutputs = 0;

    if (! channelConfiguration.isEmpty())
    {
        maxInputs = juce::jmax (0, (int) channelConfiguration[0].numIns);
        maxOutputs = juce::jmax (0, (int) channelConfiguration[0].numOuts);
    }

    if (processor == nullptr)
        return;

    if (auto* bus = processor->getBus (true, 0))
        maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

    if (auto* bus = processor->getBus (false, 0))
        maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());
}

std::unique_ptr<StandalonePluginHolder::SettingsComponent> StandalonePluginHolder::createSettingsComponent()
{
    int maxInputs = 0, maxOutputs = 0;
    getMaximumChannelCounts (maxInputs, maxOutputs);
    return std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    auto content = createSettingsComponent();
    content->setSize (500, 550);

    juce::DialogWindow::LaunchOptions o;
    o.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.content.setOwned (content.release());
    o.dialogTitle = "Audio/MIDI Settings";
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.launchAsync();
}

StandalonePluginHolder* StandalonePluginHolder::getInstance()
{
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<StandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getPluginHolder();

    return nullptr;
}
} // namespace QvoStandalone
