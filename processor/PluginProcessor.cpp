#include "processor/PluginProcessor.h"
#include "miditools/takes/TakeJournal.h"
#include "processor/MusicianNotices.h"
#include "core/ActionMessages.h"
#include "core/ControlTable.h"
#include "processor/CrashLogWriter.h"
#include "engine/chain/OrganSignalChain.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "miditools/takes/UnsavedTake.h"
#include "miditools/monitors/QvoMidiChordDetector.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "processor/HostParameters.h"
#include "processor/MachineControlWorker.h"
#include "core/AudioThreadMarker.h"
#include "processor/ProgramBank.h"
#include "processor/ProgramHostState.h"
#include "processor/QvoMidiMapManager.h"
#include "core/files/UserFiles.h"
#include "services/QvoJuceAudioPlayer.h"
#include "services/PlaylistFile.h"
#include "ui/PluginProjectAudioProcessorEditor.h"
#include "ui/editor/EditorUnavailable.h"
#include "services/QvoNotificationSystem.h"
#include "processor/SessionRenderThread.h"
#include "processor/SettingsLocation.h"
#include "processor/SharedSettingsFile.h"
#include "processor/SubPresets.h"
#include "widgets/QvoHostLoggerWindow.h"

#include <utility>

namespace
{
juce::String desktopPath()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName();
}

/** A sub-preset document that is there but cannot be read safely (a link to a device, a
    huge file, a document nested deeply enough to overflow the stack) is moved aside
    before anything reads it. Returns the report, empty when the file is missing or fine. */
juce::String moveSubPresetAsideWhenUnreadable (const juce::File& file)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    juce::String why, text;
    if (UserFiles::readXmlDocumentText (file, text, &why))
        return {};

    const auto aside = UserFiles::moveAside (file, "unreadable");
    return "The sub-preset file " + file.getFullPathName() + " could not be read (it " + why + ") and was moved to "
         + aside.getFullPathName();
}
} // namespace

PluginProjectAudioProcessor::BusesProperties PluginProjectAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withOutput ("ZW6-II", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Dry Organ", juce::AudioChannelSet::stereo(), true);
}

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : AudioProcessor (makeBusesProperties()),
      pendingMessages (*this)
{
    if (wrapperType == wrapperType_Standalone)
        installCrashHandler();

    settingsFolder = SettingsLocation::settingsFolderPath();

    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".globals";
    options.folderName = settingsFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A settings file that cannot be read is kept aside rather than overwritten by the
    // first save; what no reader should take (a link to a device, a huge file, a
    // document nested too deeply) is refused and kept aside the same way.
    bool settingsOutOfTheWay = true;
    settingsProblem = SharedSettingsFile::keepAsideWhenUnreadable (options.getDefaultFile(), settingsOutOfTheWay);

    // A settings file kept elsewhere behind a symbolic link stays behind it: the file
    // the link points to is the one saved. The link is followed afresh at every save, so
    // a folder it leads through that goes away (an unplugged drive) fails the save, which
    // is reported, instead of being made again.
    settingsFile = std::make_unique<SharedSettingsFile> (options.getDefaultFile(), options);
    // What goes wrong with the file before the log exists is told with the start-up's
    // other reports.
    settingsFile->onFileReport = [this] (const juce::String& line)
    {
        settingsProblem << (settingsProblem.isEmpty() ? "" : "\n") << line;
    };
    if (settingsOutOfTheWay)
        settingsFile->saveShared();

    createHostParameters();

    // Reserve room for the MIDI that passes between threads, so the audio thread never
    // grows these buffers itself.
    outgoingMidiBuffer.ensureSize (8192);
    filePlayerMidiBuffer.ensureSize ((size_t) MidiFilePlayer::maxBytesPerHandOver);
    longBlocks.prepare (std::numeric_limits<int>::max(), longBlockMidiRoom);
    longBlockOutput.ensureSize ((size_t) longBlockMidiRoom);

    scriptProcessor = std::make_unique<QvoMidiJSProcessor>();
    scriptProcessor->onRestoredScriptsOpened = [this] (bool running, const std::optional<ScriptSwitch>& restored)
    {
        runRestoredScript (running, restored);
    };
    audioPlayer = std::make_unique<QvoJuceAudioPlayer>();

    loadGlobalSettings();
    createSignalChain (44100.0f);

    midiMapManager = std::make_unique<QvoMidiMapManager> (settingsFolder, getParameters());

    programManager = std::make_unique<ProgramBank> (juce::File (settingsFolder), juce::String ("ZW6-II").replace (" ", "-"), getParameters());
    // What the bank reported while it loaded is taken below, once the log exists.
    const auto bankStartupReports = programManager->getFileReports();
    programManager->onFileReport = [this] (const juce::String& report) { addRecoveryReport (report); };
    programManager->applyProgramAsLoaded (0);
    // What sounds now is what a host shows for a new instance: the values of the first
    // program become the declared defaults, before the host reads any parameter.
    for (auto* parameter : getParameters())
        if (auto* hostParameter = dynamic_cast<HostParameter*> (parameter))
            hostParameter->adoptCurrentValueAsDefault();
    // Installed only now, so that program 0 is applied whole at construction.
    programManager->isLockedQuery = [this] (const juce::String& controlId)
    {
        return midiMapManager != nullptr && midiMapManager->isLocked (controlId);
    };

    sessionRecorder = std::make_unique<MidiSessionRecorder>();
    sessionRecorder->onSetAside = [this] (const juce::MidiMessageSequence& take, MidiSessionRecorder::SetAside why)
    {
        return setTakeAside (take, why);
    };
    sessionRecorder->onJournalProblem = [this] (const juce::String& line) { tellJournalProblem (line); };
    sessionRecorder->onLoss = [this] (uint64_t events, double seconds) { tellLostEvents (events, seconds); };
    sessionRecorder->reset();

    midiFilePlayer = std::make_unique<MidiFilePlayer>();
    midiFilePlayer->onMidiEvent = [this] (const juce::uint8* data, int size)
    {
        filePlayerMidiBuffer.addEvent (data, size, 0);
    };
    midiFilePlayer->onAllNotesOff = [this]
    {
        // While a block runs the player ahead of its render, the silence waits for the
        // render to reach the sample where the sequence ended. A stop or a seek on any
        // other thread asks the chain, whose notes the thread that renders plays.
        if (filePlayerRelease.deferToRender())
            return;
        {
            const juce::SpinLock::ScopedLockType lock (chainLock);
            if (signalChain != nullptr)
                FilePlayerRelease::askChain (*signalChain);
        }
        resetKeyboardDisplay();
    };
    midiFilePlayer->onStateChanged = [this] { pendingMessages.post (PendingActionMessages::Message::updateSequencer); };
    sessionTake = std::make_unique<SessionTake> (*sessionRecorder, *midiFilePlayer);

    chordDetector = std::make_unique<QvoMidiChordDetector>();

    notificationSystem = std::make_unique<QvoNotificationSystem> (settingsFolder, getGlobalSetting ("ServiceHost", defaultServiceHost));
    notificationSystem->onUnread = [this] (int count)
    {
        if (count > 0)
            pendingMessages.post (PendingActionMessages::Message::showNotifications);
    };
    // A network library that cannot be opened is told where the organ tells its problems.
    notificationSystem->onRefused = [this] (const juce::String& why) { addRecoveryReport (why); };

    machineControl = std::make_unique<MachineControlWorker> ([this] (int command) { handleMmcCommand (command); });

    presetFolder = settingsFolder;
    for (const auto* name : { SubPresets::rotaryFileName, SubPresets::reverbFileName })
    {
        // Only what cannot be read safely: other damage is left for the user to see.
        const auto problem = moveSubPresetAsideWhenUnreadable (juce::File (presetFolder).getChildFile (name));
        if (problem.isNotEmpty())
            settingsProblem << (settingsProblem.isEmpty() ? "" : "\n") << problem;
    }
    installDefaultPresetFile (presetFolder, SubPresets::rotaryFileName);
    installDefaultPresetFile (presetFolder, SubPresets::reverbFileName);

    if (getGlobalSetting ("log", "0") == "1")
    {
        hostLogger = std::make_unique<QvoHostLoggerWindow> ("ZW6-II", juce::Colour (0xFF000000));
        logToHost ("Constructor");
    }

    // Files moved aside at start-up are reported now that the log exists. The "log"
    // key of a settings file that was moved aside was lost with it, so the editor's
    // dialog is what makes sure a user sees these.
    addRecoveryReports (settingsProblem);
    for (const auto& line : bankStartupReports)
        addRecoveryReport (line);
    if (midiMapManager->lastLoadProblem.isNotEmpty())
        addRecoveryReport (midiMapManager->lastLoadProblem);
    for (const auto& line : midiMapManager->getFileReports())
        addRecoveryReport (line);

    // A take being recorded when a program ended without warning is kept as a file of
    // the takes folder, and this one's takes are journaled there while recorded.
    // What it finds is told to whichever editor or window opens first, in this process or
    // another: a host's plug-in scanner makes the organ too, and never shows it.
    for (const auto& line : MusicianNotices::noticeDeadMarks (juce::File (settingsFolder)))
    {
        logToHost (line);
        juce::Logger::writeToLog ("ZW6-II: " + line);
    }
    tellLasting (TakeJournal::recoverIn (getTakesFolder()));
    sessionRecorder->setJournalFolder (getTakesFolder());

    // From now on the settings and the map tell what goes wrong with their files as it
    // happens.
    settingsFile->onFileReport = [this] (const juce::String& line) { addRecoveryReport (line); };
    midiMapManager->onFileReport = [this] (const juce::String& line) { addRecoveryReport (line); };
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    for (auto* parameter : getParameters())
        if (auto* hostParameter = dynamic_cast<HostParameter*> (parameter))
            hostParameter->setHostRoad (nullptr);

    logToHost ("Destructor");

    if (scriptProcessor != nullptr)
        setGlobalSetting ("lastScriptPath", scriptProcessor->currentPath);

    if (settingsFile != nullptr && settingsFile->needsToBeSaved())
        settingsFile->saveShared();

    if (audioPlayer != nullptr && ! audioPlayer->playlist.isEmpty())
        savePlaylist();

    // An unsaved take the host has not had since it was played goes into the takes
    // folder: the host is freeing the organ without saving it.
    keepTakeAtEnd();

    // The threads that reach into the members stop first.
    machineControl.reset();
    sessionRenderThread.reset();   // stops and joins a running render
    programChangeHandOver.cancelPendingUpdate();
    remoteInputLive = nullptr;

    // The file player's callbacks reach into the chain and the keyboard display: they go
    // before anything they touch.
    if (midiFilePlayer != nullptr)
    {
        midiFilePlayer->onMidiEvent = nullptr;
        midiFilePlayer->onAllNotesOff = nullptr;
        midiFilePlayer->onStateChanged = nullptr;
    }

    // What the members save on their way out is not told to an editor any more.
    if (settingsFile != nullptr)
        settingsFile->onFileReport = nullptr;
    if (midiMapManager != nullptr)
        midiMapManager->onFileReport = nullptr;

    // Then the owned objects, in the reverse of their declaration.
    hostLogger.reset();
    settingsFile.reset();
    notificationSystem.reset();
    remoteInput.reset();
    chordDetector.reset();
    scriptProcessor.reset();
    audioPlayer.reset();
    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        signalChain.reset();
    }
    sessionTake.reset();
    midiFilePlayer.reset();
    sessionRecorder.reset();
    midiMapManager.reset();
    programManager.reset();
}

void PluginProjectAudioProcessor::attachVoiceMonitor (VoiceMonitor& monitor)
{
    monitor.backgroundColour = juce::Colour (0xFF2C2A2A);
    monitor.secondaryColour = juce::Colour (0xFF404040);
    monitor.positionLineColour = juce::Colour (0xFFBAF4FF);
    monitor.imageBackgroundColour = juce::Colour (0xFF2C2A2A);
    monitor.noteColour = juce::Colour (0xFFB6D4D0);

    // The overview outlives the editor that showed it: the next editor's monitor shows it
    // again while the file still plays.
    monitor.keepShownIn (voiceMonitorShown);

    // The player's position and length are atomics, and it guards its own sequence, so
    // these are safe from the message thread while the audio thread plays.
    monitor.positionCallback = [this]
    {
        const int length = midiFilePlayer != nullptr ? midiFilePlayer->getLength() : 0;
        return length > 0 ? (float) midiFilePlayer->getCurrentTick() / (float) length : 0.0f;
    };
    monitor.seekCallback = [this] (float fraction)
    {
        if (midiFilePlayer != nullptr)
            midiFilePlayer->setPosition (fraction);
    };
    monitor.fileCallback = [this] (const juce::String& path)
    {
        if (midiFilePlayer != nullptr)
            midiFilePlayer->loadFile (path);
        pendingMessages.post (PendingActionMessages::Message::playExternalMidifile);
        pendingMessages.post (PendingActionMessages::Message::updateSequencer);
    };
}

void PluginProjectAudioProcessor::createHostParameters()
{
    for (const auto& row : controlInfoTable)
    {
        auto parameter = makeHostParameter (row);
        parameter->addListener (this);
        parameter->setHostRoad (&hostRoad);
        addParameter (parameter.release());
    }
}

//==============================================================================
const juce::String PluginProjectAudioProcessor::getName() const { return "ZW6-II"; }

void PluginProjectAudioProcessor::releaseResources()
{
    logToHost ("releaseResources()");
    {
        // The notes belong to the audio thread (or to a render in progress, which keeps
        // them): the release is handed to whoever renders next.
        const juce::ScopedLock sl (renderStateLock);
        const juce::SpinLock::ScopedLockType lock (chainLock);
        blockGate.allowBlocks (false);
        if (signalChain != nullptr && ! offlineRenderActive)
            signalChain->requestAllNotesOff();
    }
    settleParametersWhileIdle();
    resetKeyboardDisplay();
}

double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProjectAudioProcessor::acceptsMidi() const { return true; }
bool PluginProjectAudioProcessor::producesMidi() const { return true; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor()
{
    // Without the font renderer or the picture format of its artwork the editor cannot
    // be drawn (and would end the host trying): a panel says why instead, and the host's
    // log is told.
    if (const auto missing = EditorUnavailable::missingLibraries(); missing.isNotEmpty())
    {
        addRecoveryReport ("The editor cannot open on this computer: " + missing + ".");
        return new EditorUnavailable (*this, missing);
    }

    auto* editor = new PluginProjectAudioProcessorEditor (*this);
    removeAllActionListeners();
    addActionListener (editor);
    return editor;
}

bool PluginProjectAudioProcessor::hasEditor() const { return true; }

int PluginProjectAudioProcessor::getNumPrograms()
{
    logToHost ("getNumPrograms()");
    return programManager != nullptr ? ProgramHostState::getNumPrograms (*programManager, wrapperType) : 1;
}

int PluginProjectAudioProcessor::getCurrentProgram()
{
    logToHost ("getCurrentProgram()");
    return programManager != nullptr ? juce::jmax (0, programManager->getCurrentProgramIndex()) : 0;
}

void PluginProjectAudioProcessor::setCurrentProgram (int index)
{
    selectCurrentProgram (index);
}

bool PluginProjectAudioProcessor::selectCurrentProgram (int index)
{
    if (hostLogger != nullptr)
        logToHost ("setCurrentProgram(" + juce::String (index) + ")");

    if (programManager == nullptr || ! ProgramHostState::selectProgram (*programManager, *this, *this, index))
    {
        logToHost ("setCurrentProgram() - IGNORED: called too soon after setStateInformation()");
        return false;
    }

    if (sendControllerSnapshot)
        for (int i = 0; i < getParameters().size(); ++i)
            sendParameterAsCC (controlInfoTable[(size_t) i], getParameters()[i]->getValue());
    return true;
}

bool PluginProjectAudioProcessor::hostProgramChosen (int index)
{
    if (programManager == nullptr)
        return false;

    // A preset of the bank that the host applied and the organ ignored went unnoticed:
    // the host showed the preset chosen while the organ played on as before.
    const int count = programManager->getNumPrograms();
    if (index < 0 || index >= count)
    {
        addRecoveryReport ("The host chose program " + juce::String (index) + ", which the bank does not hold (it holds "
                           + juce::String (count) + (count == 1 ? " program" : " programs") + "): nothing changed.");
        return false;
    }

    const bool justRestored = programManager->isWithinRestoreGuard();
    if (selectCurrentProgram (index))
        return true;

    addRecoveryReport (justRestored
                           ? "The host chose program " + juce::String (index) + " (" + programManager->getProgramName (index)
                                 + ") just after it restored the organ's state, which it would have replaced: it was not applied. Choose it again to apply it."
                           : "The host chose program " + juce::String (index) + " (" + programManager->getProgramName (index)
                                 + "), which could not be read from the bank: nothing changed.");
    return false;
}

const juce::String PluginProjectAudioProcessor::getProgramName (int index)
{
    if (hostLogger != nullptr)
        logToHost ("getProgramName(" + juce::String (index) + ")");
    return programManager != nullptr ? programManager->getProgramName (index) : juce::String();
}

void PluginProjectAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (programManager != nullptr)
        programManager->setProgramAttribute (index, "Name", newName);
}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    logToHost ("getStateInformation()");
    // Script text typed and not saved, and a recorded take not written to a file, travel
    // with the state: neither quitting nor a host saving its project can wait for the
    // user to save them first. So does the MIDI processor's switch: it is the project's.
    if (programManager == nullptr)
        return;
    const juce::ScopedLock stateLock (hostStateLock);

    auto parts = [this]
    {
        std::vector<std::unique_ptr<juce::XmlElement>> beside;
        if (scriptProcessor != nullptr)
        {
            auto scripts = scriptProcessor->createStateParts (scriptProcessorEnabled);
            beside.push_back (std::move (scripts.scripts));
            beside.push_back (scripts.processorSwitch.toXml());
        }
        return beside;
    };
    ProgramHostState::save (*programManager, destData, parts());

    // The take goes in the room the rest leaves (see takeForState).
    juce::MidiMessageSequence take;
    uint32_t takeNumber = 0;
    if (sessionRecorder != nullptr && unsavedTakeForState (take, takeNumber))
    {
        auto beside = parts();
        beside.push_back (takeForState (take, takeNumber, destData.getSize()));
        ProgramHostState::save (*programManager, destData, std::move (beside));
        takeInLastState = { takeNumber, take.getNumEvents() };
    }
}

void PluginProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    logToHost ("setStateInformation()");
    if (programManager == nullptr)
        return;
    const juce::ScopedLock stateLock (hostStateLock);

    juce::String problem, cut;
    ProgramHostState::restore (*programManager, *this, data, sizeInBytes, [this] (const juce::XmlElement& document)
    {
        if (scriptProcessor != nullptr)
            scriptProcessor->restoreUnsavedScripts (document.getChildByName (UnsavedScripts::tagName),
                                                    ScriptSwitch::fromXml (document.getChildByName (ScriptSwitch::tagName)));

        restoreTake (document.getChildByName (UnsavedTake::tagName));
    }, &problem, &cut);

    if (problem.isNotEmpty())
        hostStateRefused (problem);
    else if (cut.isNotEmpty())
        addRecoveryReport ("The state the host gave back " + cut + ".");
}

bool PluginProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only layouts the block processing serves, taken by their speakers and not by their
    // channel counts: the organ on a stereo main bus (left and right) with the dry organ
    // on a stereo "Dry Organ" bus or with that bus off, or a four-channel main bus alone
    // whose second pair carries the dry organ (quadraphonic, or four unnamed channels).
    // Any other shape would leave the dry signal silent where the host expects it, or put
    // the organ's left and right on other speakers (centre and LFE, a surround pair).
    using Set = juce::AudioChannelSet;

    if (layouts.outputBuses.isEmpty())
        return false;

    const auto& main = layouts.outputBuses.getReference (0);
    const auto dry = layouts.outputBuses.size() > 1 ? layouts.outputBuses.getReference (1) : Set::disabled();

    for (int bus = 2; bus < layouts.outputBuses.size(); ++bus)
        if (! layouts.outputBuses.getReference (bus).isDisabled())
            return false;

    if (main == Set::stereo())
        return dry.isDisabled() || dry == Set::stereo();

    return (main == Set::quadraphonic() || main == Set::discreteChannels (4)) && dry.isDisabled();
}

//==============================================================================
// Global settings

juce::String PluginProjectAudioProcessor::getGlobalSetting (const juce::String& key, const juce::String& defaultValue) const
{
    if (settingsFile == nullptr)
        return defaultValue;
    const auto value = settingsFile->getValue (key);
    return value.isNotEmpty() ? value : defaultValue;
}

void PluginProjectAudioProcessor::setGlobalSetting (const juce::String& key, const juce::String& value)
{
    if (key.isEmpty() || settingsFile == nullptr)
        return;

    settingsFile->setSharedValue (key, value);

    const auto* entry = GlobalSettingsTable::find (key);
    if (entry == nullptr || ! entry->appliedWhenStored)
        return;

    globalSettings.apply (*entry, value);
    applyGlobalSettingToParts (*entry, value);
}

void PluginProjectAudioProcessor::applyGlobalSettingToParts (const GlobalSettingsTable::Entry& entry, const juce::String& value)
{
    using Reach = GlobalSettingsTable::Reach;
    switch (entry.reach)
    {
        case Reach::signalChainTuning:
        {
            const juce::SpinLock::ScopedLockType lock (chainLock);
            if (signalChain != nullptr)
                signalChain->setTuning (tuningFrequency);
            break;
        }
        case Reach::signalChainSwellCurve:
        {
            const juce::SpinLock::ScopedLockType lock (chainLock);
            if (signalChain != nullptr)
                signalChain->setSwellCurve (swellPedalCurve);
            break;
        }
        case Reach::audioPlayerAutoPlay:
            if (audioPlayer != nullptr)
                audioPlayer->autoPlay = GlobalSettings::isTrue (value);
            break;
        case Reach::nothing:
            break;
    }
}

void PluginProjectAudioProcessor::loadGlobalSettings()
{
    if (settingsFile == nullptr)
        return;

    settingsFile->reloadShared();

    globalSettings.load ([this] (const char* key, const char* defaultText) { return getGlobalSetting (key, defaultText); },
                         [this] (const GlobalSettingsTable::Entry& entry, const juce::String& value) { applyGlobalSettingToParts (entry, value); });

    if (scriptProcessor != nullptr)
    {
        scriptProcessor->currentPath = getGlobalSetting ("lastScriptPath", desktopPath());

        // The processor is on only while a script's directives act. The global switch
        // starts the standalone program; for a plug-in it stands in only for the switch
        // of a state saved before the switch went into the state: a new instance that is
        // never given a state is off, whatever another project or instance left there.
        const auto path = getGlobalSetting ("MidiProcessor_Script", GlobalSettingsTable::at ("MidiProcessor_Script").defaultText);
        const ScriptSwitch fromGlobals { scriptProcessorEnabled.load(), juce::URL (path) };
        scriptProcessorEnabled = false;

        // The standalone program runs a script saved in a file at once. One run without
        // ever being saved has no file to load: it comes back with the organ's state,
        // among the unsaved scripts, and runs once it is open.
        const bool startsNow = fromGlobals.enabled && wrapperType == wrapperType_Standalone && path.isNotEmpty();
        if (fromGlobals.enabled && ! startsNow)
        {
            switchFromGlobals = fromGlobals;
        }
        else if (startsNow && scriptProcessor->loadScriptFile (fromGlobals.file, true))
        {
            scriptProcessorEnabled = true;
        }
        else if (startsNow)
        {
            setGlobalSetting ("MidiProcessor_Script", "");
            setGlobalSetting ("MidiProcessor_Enable", "0");
            scriptProcessorEnabled = false;
            scriptProcessor->report ("The script that was running, " + path
                                     + ", could not be loaded: the MIDI processor is switched off.");
        }
    }
}

void PluginProjectAudioProcessor::runRestoredScript (bool runningScriptCameBack, const std::optional<ScriptSwitch>& restoredSwitch)
{
    // Only the first restore after start may take the switch of the global settings.
    const auto fromGlobals = std::exchange (switchFromGlobals, std::nullopt);
    const auto& wanted = restoredSwitch.has_value() ? restoredSwitch : fromGlobals;
    if (! wanted.has_value() || scriptProcessor == nullptr)
        return;

    applyScriptSwitch (*wanted, runningScriptCameBack);

    // The switch on the page shows what acts.
    sendActionMessage (ActionMessages::updateUI);
}

void PluginProjectAudioProcessor::applyScriptSwitch (const ScriptSwitch& wanted, bool runningScriptCameBack)
{
    if (! wanted.enabled)
    {
        scriptProcessorEnabled = false;
        return;
    }

    // A script that does not run must not stay switched on: it would do nothing to the
    // MIDI while the page says it works. The global settings are left alone: they are
    // not this project's.
    juce::String failure;
    if (runningScriptCameBack)
    {
        if (! scriptProcessor->runMarkedScript())
            failure = "The unsaved script that was running did not run again";
    }
    else if (wanted.file.isEmpty())
    {
        failure = "The unsaved script that was running did not come back with the organ's state";
    }
    else
    {
        const auto outcome = scriptProcessor->runScriptFile (wanted.file);
        if (outcome == QvoMidiJSProcessor::FileRun::notLoaded)
            failure = "The script that was running, " + wanted.file.toString (false) + ", could not be loaded";
        else if (outcome == QvoMidiJSProcessor::FileRun::didNotRun)
            failure = "The script that was running, " + wanted.file.toString (false) + ", did not run again";
    }

    scriptProcessorEnabled = failure.isEmpty();
    if (failure.isNotEmpty())
        scriptProcessor->report (failure + ": the MIDI processor is switched off.");
}

void PluginProjectAudioProcessor::resetKeyboardDisplay()
{
    // Called on the audio thread too (all notes off): the hand-over never waits.
    if (keyboardWindowOpen)
        keyboardHandOver.showAllNotesOff();
}

//==============================================================================
// Parameter changes

namespace
{
// The parameter being told of the organ's own change, and its value: only the telling
// thread (the message thread) writes or reads them, and only while it tells.
int toldParameter = -1;
float toldValue = 0.0f;
} // namespace

void PluginProjectAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    // The organ's own change, told to the other listeners now: applied when it was made.
    // A listener that sets another value meanwhile (a wrapper's controller may) is heard.
    if (tellingThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId()
        && parameterIndex == toldParameter && newValue == toldValue)
        return;

    logParameterChange (parameterIndex, newValue);
    applyParameterToEngine (parameterIndex, newValue);
}

void PluginProjectAudioProcessor::HostRoad::hostChangedParameter (int parameterIndex, float normalisedValue) noexcept
{
    owner.logParameterChange (parameterIndex, normalisedValue);
    owner.applyHostParameterChange (parameterIndex, normalisedValue);
}

void PluginProjectAudioProcessor::HostRoad::organChangedParameter (int parameterIndex, float normalisedValue) noexcept
{
    owner.logParameterChange (parameterIndex, normalisedValue);
    owner.applyParameter (parameterIndex, normalisedValue, ChangeRoad::organ);
    owner.organChanges.set ((std::size_t) parameterIndex, 1);
    owner.organChangeTeller.triggerAsyncUpdate();
}

void PluginProjectAudioProcessor::tellOrganChanges()
{
    tellingThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    organChanges.takeEach ([this] (std::size_t index, std::uint32_t)
    {
        // The value the parameter holds now: a later change of the same block or since
        // is told with it.
        if (auto* parameter = getParameters()[(int) index])
        {
            toldParameter = (int) index;
            toldValue = parameter->getValue();
            parameter->sendValueChangedMessageToListeners (toldValue);
        }
    });
    tellingThread.store (nullptr, std::memory_order_relaxed);
    toldParameter = -1;
}

void PluginProjectAudioProcessor::logParameterChange (int parameterIndex, float value) noexcept
{
    if (hostLogger != nullptr)
    {
        char line[96];
        std::snprintf (line, sizeof (line), "parameterValueChanged(%d, %g)", parameterIndex, (double) value);
        logToHost (line);
    }
}

void PluginProjectAudioProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (hostLogger != nullptr)
    {
        char line[96];
        std::snprintf (line, sizeof (line), "parameterGestureChanged(%d, %s)", parameterIndex, gestureIsStarting ? "true" : "false");
        logToHost (line);
    }
}

void PluginProjectAudioProcessor::setParameterQuietly (const char* controlId, float normalisedValue)
{
    const int index = findControlIndex (controlId);
    if (juce::isPositiveAndBelow (index, getParameters().size()))
        getParameters()[index]->setValue (normalisedValue);
}

void PluginProjectAudioProcessor::setParameterNotifying (const char* controlId, float normalisedValue)
{
    const int index = findControlIndex (controlId);
    if (juce::isPositiveAndBelow (index, getParameters().size()))
        getParameters()[index]->setValueNotifyingHost (normalisedValue);
}

void PluginProjectAudioProcessor::postParameterUpdate (int parameterIndex)
{
    pendingMessages.postParameterUpdate (parameterIndex);
}

void PluginProjectAudioProcessor::applyParameterToEngine (int parameterIndex, float value)
{
    applyParameter (parameterIndex, value, ChangeRoad::listener);
}

void PluginProjectAudioProcessor::applyHostParameterChange (int parameterIndex, float value) noexcept
{
    // A host's audio thread calls this only while blocks may run: then nothing below locks
    // (settleParametersWhileIdle returns at once), waits or allocates.
    applyParameter (parameterIndex, value, ChangeRoad::host);
}

void PluginProjectAudioProcessor::applyParameter (int parameterIndex, float value, ChangeRoad road)
{
    if (! juce::isPositiveAndBelow (parameterIndex, numControls) || ! std::isfinite (value))
        return;

    const auto& id = controlInfoTable[(size_t) parameterIndex].id;

    // The speed switch's middle position is the brake: keep the two consistent. The
    // brake is only set here (not notified), so this does not call back into itself.
    // The switch follows the brake by the road the brake came: a host's change of the
    // brake moves the switch on the host's road too, which takes no lock (the host is
    // not told of either, as the wrappers never tell a host of its own changes). The
    // organ's own change of either (a mapped controller) moves the other on the host's
    // road, and the host hears of both from the message thread.
    if (id == "sld_RotarySwitch")
    {
        setParameterQuietly ("btn_RotaryBrake", rotaryBrakeLink.brakeForSwitch (value));
        if (road == ChangeRoad::organ)
            organChanges.set ((std::size_t) findControlIndex ("btn_RotaryBrake"), 1);
    }
    else if (id == "btn_RotaryBrake")
    {
        const auto switchValue = rotaryBrakeLink.switchForBrake (value);
        const int switchIndex = findControlIndex ("sld_RotarySwitch");
        if (road == ChangeRoad::listener)
        {
            setParameterNotifying ("sld_RotarySwitch", switchValue);
        }
        else
        {
            setParameterFromHost (*getParameters()[switchIndex], switchValue);
            if (road == ChangeRoad::organ)
                organChanges.set ((std::size_t) switchIndex, 1);
        }
    }

    postParameterUpdate (parameterIndex);

    // The legacy tables take a while to build: the message thread builds them at once;
    // any other thread (a host may automate from its audio thread before the block is
    // marked) leaves them to the legacy engine's own thread, which the chain asks below.
    if (value > 0.0f && id == "btn_OrganVersion1"
        && ! AudioThreadMarker::isRendering() && legacyBuildThread != nullptr && juce::Thread::getCurrentThreadId() == legacyBuildThread)
        prepareLegacyEngine();

    // The change waits for the thread that renders (see parameterRoad).
    parameterRoad.mark (parameterIndex, value);

    if (AudioThreadMarker::isRendering())
        return;

    // The legacy engine's own thread starts on its tables at once, whether or not a
    // block comes soon; a change that meets the lock held leaves it to the chain.
    if (value > 0.0f && id == "btn_OrganVersion1")
    {
        const juce::SpinLock::ScopedTryLockType lock (chainLock);
        if (lock.isLocked() && signalChain != nullptr)
            signalChain->legacyEngine.requestWheelTables();
    }

    settleParametersWhileIdle();
}

void PluginProjectAudioProcessor::settleParametersWhileIdle()
{
    // No block may run now: nothing else renders that could take the marks, so this
    // thread applies them, one changing thread at a time. prepareToPlay and a render
    // that starts take the lock before they let the chain render. A block a host still
    // had inside when blocks stopped keeps the chain until it leaves: the marks then wait
    // for the next change, or for whoever renders next.
    if (blockGate.blocksAllowed() || offlineRenderActive.load())
        return;
    const juce::SpinLock::ScopedLockType lock (chainLock);
    if (blockGate.isIdle() && ! offlineRenderActive.load() && signalChain != nullptr)
        parameterRoad.applyMarked (*signalChain);
}

void PluginProjectAudioProcessor::prepareLegacyEngine()
{
    OrganSignalChain* chain = nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        chain = signalChain.get();
        if (chain == nullptr || chain->legacyEngine.tablesBuilt.load())
            return;
        ++legacyBuildsInProgress;
    }
    chain->prepareLegacyEngine();
    --legacyBuildsInProgress;
}

void PluginProjectAudioProcessor::sendParameterAsCC (const ControlInfo& row, float value)
{
    if (midiMapManager == nullptr)
        return;

    int controller = -1, channel = 0, midiMin = 0, midiMax = 127;
    {
        const juce::SpinLock::ScopedLockType lock (midiMapManager->entriesLock);
        for (auto* entry : midiMapManager->entries)
        {
            if (entry->id == row.id)
            {
                controller = entry->cc;
                channel = entry->channel;
                midiMin = entry->midiMin;
                midiMax = entry->midiMax;
            }
        }
    }

    if (controller < 1 || controller > 127)
        return;

    channel = juce::jlimit (1, 16, channel);
    const int data = (int) ((float) (midiMax - midiMin) * value + (float) midiMin) & 0x7f;

    const juce::SpinLock::ScopedLockType lock (outgoingLock);
    const juce::uint8 bytes[] = { (juce::uint8) (0xB0 + channel - 1), (juce::uint8) controller, (juce::uint8) data };
    outgoingMidiBuffer.addEvent (bytes, 3, 0);
    outgoingPending.store (true, std::memory_order_relaxed);
}

//==============================================================================
// Logs

void PluginProjectAudioProcessor::logToHost (const char* line) noexcept
{
    if (hostLogger != nullptr)
        hostLogger->appendLine (line);
}

void PluginProjectAudioProcessor::logToHost (const juce::String& line)
{
    if (hostLogger != nullptr)
        hostLogger->appendLine (line);
}

void PluginProjectAudioProcessor::addRecoveryReport (const juce::String& line)
{
    logToHost (line);
    juce::Logger::writeToLog ("ZW6-II: " + line);

    {
        const juce::ScopedLock sl (recoveryReportsLock);
        pendingRecoveryReports.add (line);
    }

    {
        const juce::ScopedLock sl (hostLogLock);
        if (hostLog)
            hostLog (line);
    }

    sendActionMessage (ActionMessages::recoveryReport);
}

void PluginProjectAudioProcessor::tellHost (const juce::String& line)
{
    logToHost (line);
    juce::Logger::writeToLog ("ZW6-II: " + line);

    const juce::ScopedLock sl (hostLogLock);
    if (hostLog)
        hostLog (line);
}

void PluginProjectAudioProcessor::setHostLog (std::function<void (const juce::String& line)> log)
{
    // The wrapper takes the host's log back from any thread as the host frees the
    // instance (see HostLogReports), while a report may be on its way there.
    const juce::ScopedLock hostLogGuard (hostLogLock);
    hostLog = std::move (log);

    // What the organ reported while it was made (a settings file kept aside, say) reaches
    // the host's log too, unless the editor has shown it already.
    juce::StringArray early;
    {
        const juce::ScopedLock sl (recoveryReportsLock);
        early = pendingRecoveryReports;
    }
    if (hostLog)
        for (const auto& line : early)
            hostLog (line);
}

void PluginProjectAudioProcessor::hostStateRefused (const juce::String& why)
{
    addRecoveryReport ("The state the host gave back could not be read (it " + why + "): nothing of it was restored.");
}

void PluginProjectAudioProcessor::addRecoveryReports (const juce::String& lines)
{
    for (const auto& line : juce::StringArray::fromLines (lines))
        if (line.isNotEmpty())
            addRecoveryReport (line);
}

juce::StringArray PluginProjectAudioProcessor::takeRecoveryReports()
{
    juce::StringArray taken;
    showRecoveryReports ([&taken] (const juce::StringArray& lines) { taken = lines; });
    return taken;
}

void PluginProjectAudioProcessor::showRecoveryReports (const std::function<void (const juce::StringArray&)>& show)
{
    juce::StringArray lines;
    {
        const juce::ScopedLock sl (recoveryReportsLock);
        lines.swapWith (pendingRecoveryReports);
    }
    auto notices = MusicianNotices::take (juce::File (settingsFolder));
    lines.addArray (notices.lines);
    show (lines);
    notices.shown();
}

void PluginProjectAudioProcessor::tellLasting (const juce::StringArray& lines)
{
    if (lines.isEmpty())
        return;

    for (const auto& line : lines)
    {
        logToHost (line);
        juce::Logger::writeToLog ("ZW6-II: " + line);
    }

    if (! MusicianNotices::post (juce::File (settingsFolder), lines))
    {
        // Told in this process at least.
        const juce::ScopedLock sl (recoveryReportsLock);
        pendingRecoveryReports.addArray (lines);
    }
    sendActionMessage (ActionMessages::recoveryReport);
}

void PluginProjectAudioProcessor::installCrashHandler()
{
    const juce::File folder (SettingsLocation::settingsFolderPath());
    folder.createDirectory();
    CrashLogWriter::prepare (folder.getFullPathName().toRawUTF8(), juce::SystemStats::getOperatingSystemName().toRawUTF8());
    juce::SystemStats::setApplicationCrashHandler (&PluginProjectAudioProcessor::writeCrashLog);
}

void PluginProjectAudioProcessor::writeCrashLog (void*)
{
    // Inside a signal handler: only what CrashLogWriter prepared beforehand.
    CrashLogWriter::write();
}

//==============================================================================
// Audio player: playlist and machine control

void PluginProjectAudioProcessor::savePlaylist()
{
    if (audioPlayer == nullptr)
        return;

    if (auto root = PlaylistFile::toXml (*audioPlayer))
        UserFiles::replaceFileText (juce::File (settingsFolder).getChildFile ("lastPlaylist.xml"), UserFiles::toDocumentText (*root));
}

void PluginProjectAudioProcessor::loadPlaylist()
{
    if (audioPlayer == nullptr)
        return;

    PlaylistFile::restore (*audioPlayer, juce::File (settingsFolder).getChildFile ("lastPlaylist.xml"));
}

bool PluginProjectAudioProcessor::restoreSavedPlaylistIfEmpty()
{
    if (audioPlayer == nullptr || ! audioPlayer->playlist.isEmpty())
        return false;

    loadPlaylist();
    return ! audioPlayer->playlist.isEmpty();
}

void PluginProjectAudioProcessor::handleMmcCommand (int command)
{
    if (audioPlayer != nullptr)
    {
        // This runs on the machine-control thread: the loaded state is the player's atomic
        // flag, not its file name, which the message thread may be replacing.
        const bool loaded = audioPlayer->hasLoadedFile();
        if (command == 2 && loaded && ! audioPlayer->transport.isPlaying())
            audioPlayer->setTransport (1);
        else if (command == 1 && loaded && audioPlayer->transport.isPlaying())
            audioPlayer->setTransport (2);   // stop pauses where the music is, as a tape machine does
        else if (command == 5)
            audioPlayer->previousItem();
        else if (command == 4)
            audioPlayer->nextItem();
    }
    pendingMessages.post (PendingActionMessages::Message::updateAudioPlayer);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
