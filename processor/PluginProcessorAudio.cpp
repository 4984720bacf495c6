// The processor's audio side: preparation, block processing and what MIDI routing acts on.

#include "processor/PluginProcessor.h"
#include "processor/NumberText.h"
#include "processor/BlockMidiEvents.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "core/AudioThreadMarker.h"
#include "core/BoundedSample.h"
#include "core/ControlTable.h"
#include "core/ThreadCancellation.h"
#include "processor/EngineRate.h"
#include "processor/MachineControlWorker.h"
#include "processor/PeakFollowerPair.h"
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
    // At a rate below the lowest it plays, the engine's filters and time constants leave
    // the range they are made for and the output rises far past full scale (+38 dBFS at
    // 1 Hz): the organ stays silent, as after releaseResources, until a preparation at a
    // rate it plays.
    if (! EngineRate::isPlayable (sampleRate))
    {
        logToHost ("The rate is below the lowest the organ plays: it stays silent");
        releaseResources();
        return;
    }

    longBlocks.prepare (samplesPerBlock, longBlockMidiRoom);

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

        // From here blocks may run: parameter changes wait for them (see parameterRoad).
        const juce::SpinLock::ScopedLockType lock (chainLock);
        blockGate.allowBlocks (true);
    }

    if (sendControllerSnapshot)
        for (int i = 0; i < getParameters().size(); ++i)
            sendParameterAsCC (controlInfoTable[(size_t) i], getParameters()[i]->getValue());

    // A take being recorded goes on across the preparation, at the new rate; a recorder
    // remembered on records from the first preparation.
    if (sessionRecorder != nullptr)
    {
        sessionRecorder->prepare (sampleRate, samplesPerBlock);
        if (sessionRecorderOn)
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
    if (rates.holdFactor != holdFactor)
    {
        // Host samples counted into a hold group of the old length mean nothing in one of
        // the new length (a count past its end would send the render backwards): the
        // first block at the new rate starts a group of its own.
        const juce::SpinLock::ScopedLockType lock (chainLock);
        holdFactor = rates.holdFactor;
        liveHold = {};
    }

    if (engineRate != engineSampleRate || signalChain == nullptr)
    {
        engineSampleRate = engineRate;
        createSignalChain (engineRate);
    }

    for (int i = 0; i < getParameters().size(); ++i)
        applyParameterToEngine (i, getParameters()[i]->getValue());
    {
        // No block runs during a preparation: the push reaches the chain now.
        const juce::SpinLock::ScopedLockType lock (chainLock);
        parameterRoad.applyMarked (*signalChain);
    }

    // A restored state or parameters that choose the legacy engine have it sound from the
    // first block: its tables are complete before the host may render (whatever thread
    // prepares, with or without a message loop), and the audio thread never waits.
    if (const int legacy = findControlIndex ("btn_OrganVersion1");
        juce::isPositiveAndBelow (legacy, getParameters().size()) && getParameters()[legacy]->getValue() > 0.0f)
        prepareLegacyEngine();

    if (midiFilePlayer != nullptr)
        midiFilePlayer->prepare (sampleRate);
}

void PluginProjectAudioProcessor::prepareWantedLegacyTables()
{
    constexpr int organVersionRow = findControlRow ("btn_OrganVersion1");
    const auto& legacy = signalChain->legacyEngine;
    if (! legacy.tablesBuilt.load() && (legacy.hasWheelTables() || parameterRoad.latest (organVersionRow) > 0.0f))
        prepareLegacyEngine();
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
    // A host's sound server may cancel this thread at any instruction: the block's
    // noexcept code would turn that into the end of the host. It takes effect at the
    // block's end instead. The LV2 client reaches this only from its run(), which holds
    // cancellation off around the whole call already: holding it again would cost every
    // call (at one sample a block, as much as a few samples of the organ) for nothing.
    if (wrapperType == wrapperType_LV2)
    {
        processHostBlock (buffer, midi);
        return;
    }

    const auto held = ThreadCancellation::holdOff();
    processHostBlock (buffer, midi);
    ThreadCancellation::allowAgain (held);
}

void PluginProjectAudioProcessor::processHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const AudioThreadMarker::Scope renderingAudio;

    if (signalChain == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto clearChannels = [&] (int from)
    {
        for (int ch = from; ch < numChannels; ++ch)
            buffer.clear (ch, 0, numSamples);
    };

    // Silence, and nothing touched (the host's MIDI comes back as it came), while the
    // chain belongs to others: to an offline render, or, before prepareToPlay and after
    // releaseResources, to the threads that change parameters.
    if (offlineRenderActive)
    {
        clearChannels (0);
        return;
    }

    const bool mayRender = blockGate.enter();
    const juce::ScopeGuard blockDone { [this] { blockGate.leave(); } };
    if (! mayRender || offlineRenderActive)   // (a render may have started just now)
    {
        clearChannels (0);
        return;
    }

    // The organ adds itself to the main pair (silence, or the remote input: the block
    // clears the pair only for the remote input, the render writes it whole over
    // silence); the dry pair of a four-channel block is written whole by the render; any
    // other channel stays silent.
    if (numChannels != 4)
        clearChannels (2);

    // What a host of our own placed at the block's samples joins its events before the
    // block may be cut, so that each reaches the piece that holds its sample.
    takeHostBlockInput (midi, numSamples);

    if (! longBlocks.isLong (numSamples))
    {
        processPreparedBlock (buffer, midi);
        return;
    }

    // The host's events are read in place while the pieces play; what the pieces send
    // out is gathered aside, at its places in the block, and becomes the block's MIDI.
    longBlockOutput.clear();
    LongBlockSplitter::BlockEvents events (longBlocks, midi);
    longBlocks.play (numSamples,
                     [&events] (LongBlockSplitter::Piece& piece) { events.fill (piece); },
                     [&] (int start, int length, juce::MidiBuffer& pieceMidi)
                     {
                         juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, length);
                         processPreparedBlock (piece, pieceMidi);
                         longBlocks.gather (longBlockOutput, longBlockMidiRoom, pieceMidi, start);
                     });
    midi.clear();
    midi.data.addArray (longBlockOutput.data.begin(), longBlockOutput.data.size());
}

void PluginProjectAudioProcessor::takeRemoteInput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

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
            addSourceEvent (midi, metadata.data, metadata.numBytes, 0, droppedOversizedEvents);
        receiver->midiBuffer.clear();
    }
    remoteInputInUse = false;
}

void PluginProjectAudioProcessor::processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Offline the processing thread may take its time: legacy tables that are wanted
    // are built here, before the block, so that the engine switch never waits for them.
    if (isNonRealtime())
        prepareWantedLegacyTables();

    // With remote input off (no receiver published) the block touches no receiver and
    // need not mark a use: only a published receiver is marked, then looked up again.
    // The pair it mixes into starts from zeros; without it the render writes the pair
    // over silence.
    const bool remoteInputOn = remoteInputLive.load (std::memory_order_relaxed) != nullptr;
    if (remoteInputOn)
    {
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            buffer.clear (ch, 0, numSamples);
        takeRemoteInput (buffer, midi);
    }

    if (keyboardWindowOpen)
        keyboardHandOver.takePlayedEvents (midi);

    if (sessionRecorderOn && sessionRecorder != nullptr)
        sessionRecorder->recordBlock (midi, numSamples);

    prepareBlockMidi (midi);

    BlockChannels out;
    out.left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    out.right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    out.dry3 = numChannels == 4 ? buffer.getWritePointer (2) : nullptr;
    out.dry4 = numChannels == 4 ? buffer.getWritePointer (3) : nullptr;
    out.silentPair = ! remoteInputOn;
    renderBlockInSegments (out, numSamples, midi, liveHold, liveScratch, true);

    // Incoming MIDI is never passed through: the output carries only the processor's
    // own controller messages.
    midi.clear();
    if (outgoingPending.load (std::memory_order_relaxed))
    {
        // (A flag seen late leaves the events for the next block, as a busy lock does.)
        const juce::SpinLock::ScopedTryLockType lock (outgoingLock);
        if (lock.isLocked())
        {
            midi.addEvents (outgoingMidiBuffer, 0, -1, 0);
            outgoingMidiBuffer.clear();
            outgoingPending.store (false, std::memory_order_relaxed);
        }
    }

    float* left = out.left;
    float* right = out.right;
    // (Without a file the player adds nothing: its lock is not even tried.)
    if (audioPlayer != nullptr && audioPlayer->hasLoadedFile())
        audioPlayer->addToBuffer (buffer);

    // The meters read the level a few times a second: it is published once per block.
    followPeaks (leftPeakFollower, rightPeakFollower, left, right, numSamples);
    if (numSamples > 0)
    {
        meterLevelLeft.store (leftPeakFollower.level, std::memory_order_relaxed);
        meterLevelRight.store (rightPeakFollower.level, std::memory_order_relaxed);
    }

    // The editor's display refresh rests while nothing it shows moves: a block that
    // shows otherwise wakes it. The picture takes a few logarithms, as much as the
    // organ's own work for a few samples: in small blocks it is taken once per
    // samplesPerPicture host samples (some third of a frame of the surface at 44.1 kHz,
    // less at higher rates), and at once when a note lit something.
    constexpr int samplesPerPicture = 256;
    samplesSincePicture += numSamples;
    if (samplesSincePicture >= samplesPerPicture || notesShown != notesInPicture)
    {
        samplesSincePicture = 0;
        notesInPicture = notesShown;
        displayWake.publish (DisplayWake::pictureOf (leftPeakFollower.level, rightPeakFollower.level,
                                                     signalChain->getHornPosition(), signalChain->getDrumPosition(),
                                                     signalChain->getLimiterLevel(), remoteInputLevel.load (std::memory_order_relaxed),
                                                     notesShown));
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
    // Controllers that found the MIDI map held by the editor last block come first.
    if (midiMapManager != nullptr)
        midiMapManager->retryDeferredControllers();

    // An end of the sequence that the player reached on the last sample of the previous
    // block.
    if (filePlayerRelease.takeDue())
    {
        signalChain->allNotesOff();
        resetKeyboardDisplay();
    }

    if (! filePlayerMidiBuffer.data.isEmpty())
    {
        for (const auto metadata : filePlayerMidiBuffer)
            addSourceEvent (midi, metadata.data, metadata.numBytes, 0, droppedOversizedEvents);
        filePlayerMidiBuffer.clear();
    }

    if (scriptProcessor != nullptr && scriptProcessorEnabled)
        scriptProcessor->applyDirectives (midi);
}

void PluginProjectAudioProcessor::routeMidiEvent (const juce::MidiMessageMetadata& metadata)
{
    // What earlier events and other threads changed is in force before this event.
    applyMarkedParameters();
    midiMonitorFeed.push (metadata.data, metadata.numBytes);
    midiRouting.route (metadata, midiRoutingSettings(), routingTarget);
}

MidiRouting::Settings PluginProjectAudioProcessor::midiRoutingSettings() const noexcept
{
    MidiRouting::Settings settings;
    settings.upperChannel = upperMidiChannel.load();
    settings.lowerChannel = lowerMidiChannel.load();
    settings.pedalChannel = pedalMidiChannel.load();
    settings.receiveProgramChanges = receiveProgramChanges.load();
    settings.receiveControllers = receiveControllers.load();
    settings.useAftertouch = useAftertouch.load();
    settings.drawbarPresetOctave = drawbarPresetOctave.load();
    settings.machineControl = audioPlayerMmc.load();
    settings.sustainPedalFunction = sustainPedalFunction.load();
    return settings;
}

void PluginProjectAudioProcessor::showOnKeyboard (bool noteOn, int manual, int note) noexcept
{
    keyboardHandOver.showNote (noteOn, manual, note);
    if (chordDetector != nullptr)
    {
        chordDetector->heldNotes[(size_t) (note & 0x7f)] = noteOn ? 1 : 0;
        chordDetector->analyse();
    }
}

void PluginProjectAudioProcessor::setRotarySwitch (float value)
{
    setParameterFromOrgan (*getParameters()[findControlIndex ("sld_RotarySwitch")], value);
}

//==============================================================================
MidiRouting::KeyboardLayout PluginProjectAudioProcessor::RoutingTarget::prepareNote()
{
    auto& chain = *owner.signalChain;
    // A routing change asked for on another thread lets the old notes go first.
    chain.applyPendingNotesOff();
    MidiRouting::KeyboardLayout layout;
    layout.useLegacyEngine = chain.useLegacyEngine;
    layout.splitOn = chain.splitOn;
    layout.splitNote = chain.splitNote;
    layout.upperTranspose = chain.upperTranspose;
    layout.lowerTranspose = chain.lowerTranspose;
    return layout;
}

void PluginProjectAudioProcessor::RoutingTarget::engineNoteOn (int manual, int key)
{
    owner.signalChain->engine.noteOn (manual, key);
}

void PluginProjectAudioProcessor::RoutingTarget::engineNoteOff (int manual, int key, int releaseVelocity)
{
    owner.signalChain->engine.noteOff (manual, key, releaseVelocity);
}

void PluginProjectAudioProcessor::RoutingTarget::legacyEngineMessage (std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    owner.signalChain->legacyEngine.handleMidiMessage (status, note, velocity);
}

void PluginProjectAudioProcessor::RoutingTarget::selectDrawbarPreset (bool upper, int preset)
{
    const int row = findControlIndex (upper ? "cmb_UpperPreset" : "cmb_LowerPreset");
    const auto& info = controlInfoTable[(size_t) row];
    const float value = ((float) preset - info.minValue) / (info.maxValue - info.minValue);
    setParameterFromOrgan (*owner.getParameters()[row], value);
}

void PluginProjectAudioProcessor::RoutingTarget::markActivity (int manual)
{
    ++owner.notesShown;
    if (manual == MidiRouting::upperManual)
        owner.upperMidiActivity = 3;
    else if (manual == MidiRouting::lowerManual)
        owner.lowerMidiActivity = 3;
}

void PluginProjectAudioProcessor::RoutingTarget::showNote (bool noteOn, int manual, int note)
{
    ++owner.notesShown;
    if (owner.keyboardWindowOpen)
        owner.showOnKeyboard (noteOn, manual, note);
}

void PluginProjectAudioProcessor::RoutingTarget::setRotarySwitch (float value)
{
    owner.setRotarySwitch (value);
}

void PluginProjectAudioProcessor::RoutingTarget::setSustain (int manual, bool down)
{
    owner.signalChain->setSustain (manual, down);
}

void PluginProjectAudioProcessor::RoutingTarget::allNotesOff()
{
    owner.signalChain->allNotesOff();
    owner.resetKeyboardDisplay();
}

void PluginProjectAudioProcessor::RoutingTarget::mapController (const juce::MidiMessage& message)
{
    if (owner.midiMapManager != nullptr)
        owner.midiMapManager->handleController (message);
}

void PluginProjectAudioProcessor::RoutingTarget::requestProgram (int programNumber)
{
    owner.programChangeHandOver.pendingProgram = programNumber;
    owner.programChangeHandOver.triggerAsyncUpdate();
}

void PluginProjectAudioProcessor::RoutingTarget::machineControl (int command)
{
    if (owner.machineControl != nullptr)
        owner.machineControl->post (command);
}

bool PluginProjectAudioProcessor::RoutingTarget::isLogging() const
{
    return owner.hostLogger != nullptr;
}

void PluginProjectAudioProcessor::RoutingTarget::log (const char* line)
{
    owner.logToHost (line);
}

bool PluginProjectAudioProcessor::setSessionRecorderEnabled (bool on)
{
    if (sessionRecorder == nullptr)
        return false;
    const bool newTake = on && sessionRecorder->reset();
    sessionRecorder->recording = on;
    return newTake;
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
