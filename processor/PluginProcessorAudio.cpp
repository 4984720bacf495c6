// The processor's audio side: preparation, block processing and MIDI routing.

#include "processor/PluginProcessor.h"
#include "processor/NumberText.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/IPCReceiverClass.h"
#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiSessionRecorder.h"
#include "miditools/QvoMidiChordDetector.h"
#include "miditools/QvoMidiJSProcessor.h"
#include "core/AudioThreadMarker.h"
#include "core/BoundedSample.h"
#include "core/ControlTable.h"
#include "processor/EngineRate.h"
#include "processor/MachineControlWorker.h"
#include "processor/MidiBufferRoom.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoJuceAudioPlayer.h"

void PluginProjectAudioProcessor::createSignalChain (float sampleRate)
{
    auto chain = std::make_unique<OrganSignalChain> (sampleRate);
    chain->setTuning (tuningFrequency);
    chain->setSwellCurve (swellPedalCurve);
    chain->onDrawbarPresetStored = [this] { saveDrawbarPresetKeys(); };

    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        std::swap (signalChain, chain);
        liveHold = {};
    }
    // The old chain, outside the lock, once no table build works on it.
    while (legacyBuildsInProgress.load() != 0)
        juce::Thread::yield();
    chain.reset();

    // A chain made for a new rate starts without the legacy tables; the parameter push
    // that follows builds them when the legacy engine is chosen.

    loadDrawbarPresetKeys();
}

void PluginProjectAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    {
        char line[96];
        std::snprintf (line, sizeof (line), "prepareToPlay(%g, %d)", sampleRate, samplesPerBlock);
        logToHost (line);
        logToHost (isNonRealtime() ? "Processing is NonRealTime" : "Processing is RealTime");
    }

    {
        // An offline render owns the chain and the sequence until it ends: the engine's
        // part of this preparation waits for it (the render carries it out last).
        const juce::ScopedLock sl (renderStateLock);
        if (offlineRenderActive)
        {
            deferredPrepareRate = sampleRate;
            prepareDeferred = true;
        }
        else
        {
            prepareEngine (sampleRate);
        }
    }

    if (sendControllerSnapshot)
        for (int i = 0; i < getParameters().size(); ++i)
            sendParameterAsCC (controlInfoTable[(size_t) i], getParameters()[i]->getValue());

    if (sessionRecorder != nullptr)
        sessionRecorder->prepare (sampleRate, samplesPerBlock);

    if (sessionRecorderOn && sessionRecorder != nullptr)
    {
        sessionRecorder->reset();
        sessionRecorder->recording = true;
    }

    if (audioPlayer != nullptr)
        audioPlayer->prepareToPlay (sampleRate, samplesPerBlock);

    leftPeakFollower.prepare ((float) sampleRate);
    rightPeakFollower.prepare ((float) sampleRate);

    setRemoteInputEnabled (getGlobalSetting ("RemoteInput", "0") == "1");
}

void PluginProjectAudioProcessor::prepareEngine (double sampleRate)
{
    // Every host rate plays in tune and in time: the engine runs at the host rate, or
    // at an exact fraction of it, each engine sample held for whole host samples.
    const auto rates = EngineRate::forHostRate (sampleRate);
    const float engineRate = rates.engineRate;
    holdFactor = rates.holdFactor;

    if (engineRate != engineSampleRate || signalChain == nullptr)
    {
        engineSampleRate = engineRate;
        createSignalChain (engineRate);
    }

    for (int i = 0; i < getParameters().size(); ++i)
        applyParameterToEngine (i, getParameters()[i]->getValue());

    // A restored state or parameters that choose the legacy engine have it sound from the
    // first block: its tables are complete before the host may render (whatever thread
    // prepares, with or without a message loop), and the audio thread never waits.
    if (const int legacy = findControlIndex ("btn_OrganVersion1");
        juce::isPositiveAndBelow (legacy, getParameters().size()) && getParameters()[legacy]->getValue() > 0.0f)
        prepareLegacyEngine();

    if (midiFilePlayer != nullptr)
        midiFilePlayer->prepare (sampleRate);
}

bool PluginProjectAudioProcessor::setRemoteInputEnabled (bool on)
{
    setGlobalSetting ("RemoteInput", on ? "1" : "0");

    // Unpublish the receiver and wait until the audio thread is done with it.
    remoteInputLive = nullptr;
    while (remoteInputInUse.load())
        juce::Thread::yield();
    remoteInput.reset();

    if (! on)
        return false;

    remoteInput = std::make_unique<IPCReceiverClass> (juce::jmax (1, getBlockSize()));
    const bool listening = remoteInput->startListening (getGlobalSetting ("RemotePort", "64127").getIntValue());
    remoteInputLive = remoteInput.get();
    return listening;
}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const AudioThreadMarker::Scope renderingAudio;

    if (signalChain == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (offlineRenderActive)
        return;

    audioBlockRunning = true;
    const juce::ScopeGuard blockDone { [this] { audioBlockRunning = false; } };
    if (offlineRenderActive)   // a render started just now: leave the chain to it
        return;

    applyMissedParameters();

    remoteInputInUse = true;
    if (auto* receiver = remoteInputLive.load())
    {
        auto& received = receiver->popBlock (numSamples);
        const int n = juce::jmin (numSamples, received.getNumSamples());
        for (int ch = 0; ch < juce::jmin (2, numChannels, received.getNumChannels()); ++ch)
        {
            // A peer may send any float: far beyond full scale the sum with the organ
            // overflows to infinity, and the effects' memories turn it into NaN for good.
            const auto* in = received.getReadPointer (ch);
            auto* out = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] = boundedSample (in[i], maxRemoteInputSample);
        }
        for (const auto metadata : receiver->midiBuffer)
            midi.addEvent (metadata.data, metadata.numBytes, 0);
        receiver->midiBuffer.clear();
    }
    remoteInputInUse = false;

    if (keyboardWindowOpen)
    {
        const juce::SpinLock::ScopedTryLockType lock (keyboardLock);
        if (lock.isLocked() && ! keyboardMidiBuffer.isEmpty())
        {
            for (const auto metadata : keyboardMidiBuffer)
                midi.addEvent (metadata.data, metadata.numBytes, 0);
            keyboardMidiBuffer.clear();
        }
    }

    if (sessionRecorderOn && sessionRecorder != nullptr)
        sessionRecorder->recordBlock (midi, numSamples);

    prepareBlockMidi (midi);

    BlockChannels out;
    out.left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    out.right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    out.dry3 = numChannels == 4 ? buffer.getWritePointer (2) : nullptr;
    out.dry4 = numChannels == 4 ? buffer.getWritePointer (3) : nullptr;
    renderBlockInSegments (out, numSamples, midi, liveHold, liveScratch, true);

    // Incoming MIDI is never passed through: the output carries only the processor's
    // own controller messages.
    midi.clear();
    {
        const juce::SpinLock::ScopedTryLockType lock (outgoingLock);
        if (lock.isLocked() && ! outgoingMidiBuffer.isEmpty())
        {
            midi.addEvents (outgoingMidiBuffer, 0, -1, 0);
            outgoingMidiBuffer.clear();
        }
    }

    float* left = out.left;
    float* right = out.right;
    if (audioPlayer != nullptr)
        audioPlayer->addToBuffer (buffer);

    // The meters read the level a few times a second: it is published once per block.
    for (int i = 0; i < numSamples; ++i)
    {
        leftPeakFollower.process (left != nullptr ? left[i] : 0.0f);
        rightPeakFollower.process (right != nullptr ? right[i] : 0.0f);
    }
    if (numSamples > 0)
    {
        meterLevelLeft.store (leftPeakFollower.level, std::memory_order_relaxed);
        meterLevelRight.store (rightPeakFollower.level, std::memory_order_relaxed);
    }
}

//==============================================================================
void PluginProjectAudioProcessor::processMidiInput (juce::MidiBuffer& midi)
{
    prepareBlockMidi (midi);
    for (const auto metadata : midi)
        routeMidiEvent (metadata);
}

void PluginProjectAudioProcessor::prepareBlockMidi (juce::MidiBuffer& midi)
{
    // An end of the sequence that the player reached on the last sample of the previous
    // block.
    if (filePlayerNotesOffDue.exchange (false))
    {
        signalChain->allNotesOff();
        resetKeyboardDisplay();
    }

    if (! filePlayerMidiBuffer.isEmpty())
    {
        for (const auto metadata : filePlayerMidiBuffer)
            midi.addEvent (metadata.data, metadata.numBytes, 0);
        filePlayerMidiBuffer.clear();
    }

    if (scriptProcessor != nullptr && scriptProcessorEnabled)
        scriptProcessor->applyDirectives (midi);
}

void PluginProjectAudioProcessor::routeMidiEvent (const juce::MidiMessageMetadata& metadata)
{
    midiMonitorFeed.push (metadata.data, metadata.numBytes);

    if (metadata.numBytes > 0 && metadata.data[0] == 0xf0)
    {
        // Machine control: F0 7F <device> 06 <command> ... F7. Read from the raw
        // bytes: a message object of a long System Exclusive would allocate.
        const auto* data = metadata.data;
        if (audioPlayerMmc && metadata.numBytes > 5 && data[1] == 0x7f && data[3] == 0x06 && machineControl != nullptr)
            machineControl->post (data[4]);
        return;
    }

    // Only channel messages reach the engines.
    if (metadata.numBytes <= 0 || metadata.data[0] >= 0xf0)
        return;

    const auto message = metadata.getMessage();
    const int channel = message.getChannel();

    if (message.isNoteOnOrOff())
    {
        const int manual = channel == upperMidiChannel ? 1
                         : channel == lowerMidiChannel ? 2
                         : channel == pedalMidiChannel ? 3 : 0;
        if (manual != 0)
            handleNote (message, manual);
    }
    else if (message.isChannelPressure())
    {
        if (useAftertouch)
            setRotarySwitch (message.getChannelPressureValue() >= 64 ? 1.0f : 0.0f);
    }
    else if (message.isController())
    {
        handleController (message);
    }
    else if (message.isProgramChange())
    {
        if (channel == upperMidiChannel && receiveProgramChanges)
        {
            char line[48];
            std::snprintf (line, sizeof (line), "Received MIDI PC# %d", message.getProgramChangeNumber());
            logToHost (line);
            programChangeHandOver.pendingProgram = message.getProgramChangeNumber();
            programChangeHandOver.triggerAsyncUpdate();
        }
    }
}

namespace
{
/** The manual and key of the current engine that a received note plays: split and
    octave settings move upper and lower notes; pedal notes stay as they are. */
std::pair<int, int> engineKeyFor (const OrganSignalChain& chain, int manual, int note) noexcept
{
    if (manual == 1)
    {
        if (chain.splitOn && note < chain.splitNote)
            return { 2, note + chain.lowerTranspose };
        return { 1, note + chain.upperTranspose };
    }
    if (manual == 2)
        return { 2, note + chain.lowerTranspose };
    return { manual, note };
}
} // namespace

void PluginProjectAudioProcessor::showOnKeyboard (bool noteOn, int manual, int note) noexcept
{
    {
        const juce::SpinLock::ScopedTryLockType lock (keyboardLock);
        if (lock.isLocked())
        {
            const juce::uint8 bytes[] = { (juce::uint8) ((noteOn ? 0x90 : 0x80) + juce::jlimit (0, 15, manual - 1)),
                                          (juce::uint8) (note & 0x7f),
                                          (juce::uint8) (noteOn ? 127 : 0) };
            if (! addEventWithinRoom (keyboardDisplayBuffer, keyboardDisplayRoom, bytes, 3, 0))
                ++keyboardDisplayDropped;
        }
        else
        {
            // The display is emptying the buffer just now; the light is lost, and counted.
            ++keyboardDisplayDropped;
        }
    }
    if (chordDetector != nullptr)
    {
        chordDetector->heldNotes[(size_t) (note & 0x7f)] = noteOn ? 1 : 0;
        chordDetector->analyse();
    }
}

void PluginProjectAudioProcessor::handleNote (const juce::MidiMessage& message, int manual)
{
    auto& chain = *signalChain;
    // A routing change asked for on another thread lets the old notes go first.
    chain.applyPendingNotesOff();
    const int note = message.getNoteNumber();
    const bool noteOn = message.isNoteOn();
    // Release velocity: the third byte of a note-off, 0 for a note-on with velocity 0.
    const int releaseVelocity = noteOn || message.getRawData()[0] >= 0x90 ? 0 : message.getRawData()[2];

    if (! chain.useLegacyEngine)
    {
        const auto [targetManual, key] = engineKeyFor (chain, manual, note);
        if (noteOn)
            chain.engine.noteOn (targetManual, key);
        else
            chain.engine.noteOff (targetManual, key, releaseVelocity);
    }
    else if (noteOn)
    {
        chain.legacyEngine.handleMidiMessage ((std::uint8_t) (0x90 + manual - 1), (std::uint8_t) note, 80);
    }
    else
    {
        chain.legacyEngine.handleMidiMessage ((std::uint8_t) (0x80 + manual - 1), (std::uint8_t) note, (std::uint8_t) releaseVelocity);
    }

    if (noteOn)
    {
        if (drawbarPresetOctave && note >= 24 && note <= 35)
        {
            const int channel = message.getChannel();
            const char* id = channel == upperMidiChannel ? "cmb_UpperPreset"
                           : channel == lowerMidiChannel ? "cmb_LowerPreset" : nullptr;
            if (id != nullptr)
            {
                const int row = findControlIndex (id);
                const auto& info = controlInfoTable[(size_t) row];
                const float value = ((float) (note - 24) - info.minValue) / (info.maxValue - info.minValue);
                getParameters()[row]->setValueNotifyingHost (value);
            }
        }

        if (manual == 1)
            upperMidiActivity = 3;
        else if (manual == 2)
            lowerMidiActivity = 3;
    }

    if (keyboardWindowOpen)
        showOnKeyboard (noteOn, manual, note);
}

void PluginProjectAudioProcessor::setRotarySwitch (float value)
{
    getParameters()[findControlIndex ("sld_RotarySwitch")]->setValueNotifyingHost (value);
}

void PluginProjectAudioProcessor::handleSustainPedal (bool down)
{
    if (down == sustainPedalDown)
        return;
    sustainPedalDown = down;

    auto& chain = *signalChain;
    switch (sustainPedalFunction.load())
    {
        case 2:
            if (down)
                rotaryFastLatch = ! rotaryFastLatch;
            setRotarySwitch (rotaryFastLatch ? 1.0f : 0.0f);
            break;
        case 3: setRotarySwitch (down ? 1.0f : 0.0f); break;
        case 4: chain.setSustain (1, down); break;
        case 5: chain.setSustain (2, down); break;
        case 6: chain.setSustain (1, down); chain.setSustain (2, down); break;
        case 7:
            if (down)
                rotaryStopFastLatch = ! rotaryStopFastLatch;
            setRotarySwitch (rotaryStopFastLatch ? 1.0f : 0.5f);
            break;
        case 8: setRotarySwitch (down ? 1.0f : 0.5f); break;
        default: break;
    }
}

void PluginProjectAudioProcessor::handleController (const juce::MidiMessage& message)
{
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    if (hostLogger != nullptr)
    {
        char line[64];
        std::snprintf (line, sizeof (line), "Received MIDI CC# %d Value = %d", controller, value);
        logToHost (line);
    }

    if (controller == 64)
    {
        handleSustainPedal (value >= 64);
        return;
    }

    if (controller == 123 && value == 0)
    {
        signalChain->allNotesOff();
        resetKeyboardDisplay();
        return;
    }

    if (receiveControllers && midiMapManager != nullptr)
        midiMapManager->handleController (message);
}

void PluginProjectAudioProcessor::setSessionRecorderEnabled (bool on)
{
    if (sessionRecorder == nullptr)
        return;
    if (on)
        sessionRecorder->reset();
    sessionRecorder->recording = on;
}

void PluginProjectAudioProcessor::handleProgramChangeRequests()
{
    const int program = programChangeHandOver.pendingProgram.exchange (-1);
    if (program < 0 || programManager == nullptr)
        return;

    const int index = programManager->findProgramForProgramChange (program);
    if (index >= 0)
        setCurrentProgram (index);
}
