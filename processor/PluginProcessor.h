#pragma once

#include "miditools/monitors/MidiMonitorFeed.h"
#include "miditools/scripts/ScriptSwitch.h"
#include "miditools/monitors/VoiceMonitorShown.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "core/ControlInfo.h"
#include "core/ControlTable.h"
#include "processor/PeakFollower.h"
#include "processor/BlockGate.h"
#include "processor/ChangedParameterFlags.h"
#include "processor/DisplayWake.h"
#include "processor/DrawbarPresetKeys.h"
#include "processor/FilePlayerRelease.h"
#include "processor/GlobalSettings.h"
#include "processor/HostParameters.h"
#include "processor/HostBlockInput.h"
#include "processor/HostLogReports.h"
#include "processor/KeyboardHandOver.h"
#include "processor/LongBlockSplitter.h"
#include "processor/MidiRouting.h"
#include "processor/PendingActionMessages.h"
#include "processor/RotaryBrakeLink.h"
#include "core/RealtimeAsyncUpdater.h"
#include "engine/chain/ParameterRoad.h"
#include "processor/SharedSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>
#include <optional>

class QvoMidiMapManager;
class ProgramBank;
class QvoHostLoggerWindow;
class OrganSignalChain;
namespace MusicianNotices { class UnjournaledMark; }
class MidiFilePlayer;
class SessionTake;
class QvoMidiJSProcessor;
class QvoMidiChordDetector;
class SessionRenderThread;
class IPCReceiverClass;
class QvoJuceAudioPlayer;
class QvoNotificationSystem;
class MachineControlWorker;
class VoiceMonitor;

/** The audio processor of both deliverables and the root object of the system: it owns
    the sound engine, the programs, the MIDI map, the MIDI tools and the settings, and is
    the editor's way into all of them.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener,
                                    public HostLogReports
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    //==============================================================================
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
    /** setCurrentProgram, saying whether the program was applied. */
    bool selectCurrentProgram (int index);
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    // Global settings

    /** The stored value of the key when it is not empty, otherwise the default (which is
        not stored). Callable from any thread. */
    juce::String getGlobalSetting (const juce::String& key, const juce::String& defaultValue) const;
    /** Stores the value and applies the processor's own keys at once. */
    void setGlobalSetting (const juce::String& key, const juce::String& value);
    /** Reads every key the processor mirrors; called once by the constructor. */
    void loadGlobalSettings();
    /** Message thread, once the scripts of a restored state are open: switches the
        processor as the state's switch says, running the script marked running among the
        restored ones or else the switch's file, and switches it off (with a word in the
        script console) when that script did not come back or does not run. A state saved
        before the switch went into it takes the switch the global settings asked for at
        start, the first time (see switchFromGlobals); later ones leave it as it is. */
    void runRestoredScript (bool runningScriptCameBack, const std::optional<ScriptSwitch>& restoredSwitch);
    /** Puts an all-notes-off on every channel into the on-screen keyboard's display. */
    void resetKeyboardDisplay();
    /** Stores the signal chain's drawbar presets 1-9 under "UP1".."UP9", "LO1".."LO9". */
    void saveDrawbarPresetKeys();
    /** Reads the stored drawbar presets into the signal chain. */
    void loadDrawbarPresetKeys();
    /** Starts a fresh recording when switched on; the recorder records while on. False
        when switched on and the take before could not be set aside (told): the recording
        goes on with it instead of a new take. */
    bool setSessionRecorderEnabled (bool on);
    /** Has each block begin by taking what a host of our own placed in `input` (see
        HostBlockInput); nullptr for none. Message thread, while no block runs. */
    void setHostBlockInput (HostBlockInput* input) noexcept;
    /** Stores "RemoteInput" and starts a new remote-input server on "RemotePort" (true
        when the port could be opened), or removes the receiver. */
    bool setRemoteInputEnabled (bool on);
    /** True while a remote-input receiver exists. */
    bool hasRemoteInput() const noexcept { return remoteInputLive.load() != nullptr; }
    /** Events of the remote input or the MIDI file player left out where they join a
        block because they are too large for the framework's MIDI buffer (see
        core/MidiEventSize.h); the other events of the block arrive in order. The
        on-screen keyboard and the remote-input receiver count their own. */
    juce::uint64 getNumDroppedOversizedEvents() const noexcept { return droppedOversizedEvents.load (std::memory_order_relaxed); }

    /** Sets the colours of a voice monitor that the editor created, and connects its
        position, seek and file-drop callbacks to the MIDI file player. The monitor is
        the editor's (message thread) and must not outlive the processor. */
    void attachVoiceMonitor (VoiceMonitor& monitor);

    //==============================================================================
    // What the editor reads of the signal chain, as plain values. The chain may be
    // replaced by a host preparing on another thread, so each is read under the chain's
    // lock; none is for the audio thread.

    /** What the display refresh shows of the chain. */
    struct ChainDisplayValues
    {
        float hornPosition = 0.0f;   ///< the upper rotor's angle, 0..1 of a turn
        float drumPosition = 0.0f;   ///< the lower rotor's angle, 0..1 of a turn
        float limiterLevel = 1.0f;   ///< the limiter's gain, 1 without reduction
    };
    /** The display's values when the chain's lock is free now; nothing when it is taken
        (the display never waits: it keeps the values it showed last). */
    std::optional<ChainDisplayValues> tryReadChainDisplayValues();
    /** The equalizer's middle frequency in Hz (0 without a chain). */
    float getEqualizerMiddleFrequency();
    /** The names of the generator models, model 0 first. */
    juce::StringArray getGeneratorModelNames();
    /** The nine drawbars of preset 1..9 of a manual (0 upper, 1 lower); zeros for any
        other. */
    DrawbarPresetKeys::Drawbars getDrawbarPreset (int manual, int preset);
    /** Copies a manual's B-set registration into its preset 1..9 and saves the preset
        keys (which asks the editor to rebuild its preset icons); any other preset
        changes nothing. */
    void storeDrawbarPreset (bool lowerManual, int preset);

    //==============================================================================
    // Block processing and MIDI

    /** Replaces the signal chain by a new one for the engine rate. */
    void createSignalChain (float sampleRate);
    /** The engine's part of prepareToPlay: engine rate, chain, parameter push, sequence. */
    void prepareEngine (double sampleRate);
    /** The block's MIDI: file player events, script, monitors, then notes, pedals,
        controllers and program changes to the engines, all at once. Audio or render
        thread. Block processing hands each event over at its own sample instead
        (prepareBlockMidi, then routeMidiEvent from renderBlockInSegments). */
    void processMidiInput (juce::MidiBuffer& midi);
    /** The start of a block's MIDI: the file player's events of the previous block's
        last sample join it at sample 0, then the script rewrites it. */
    void prepareBlockMidi (juce::MidiBuffer& midi);
    /** One event to the monitor, the engines, the MIDI map or the program selection. */
    void routeMidiEvent (const juce::MidiMessageMetadata& metadata);
    /** The start of a block: what a host of our own placed for it (setHostBlockInput)
        joins its MIDI at the samples given, and the samples its device dropped move the
        recording on. Audio thread. */
    void takeHostBlockInput (juce::MidiBuffer& midi, int numSamples) noexcept;

    /** The host samples of one block, as many channels as the block has. left and right
        carry the audio to mix into the organ on entry (the remote input, or zeros), or,
        with silentPair, silence that no one wrote there: the render then writes them
        whole, as it would over zeros. Dry channels are written only when both are given. */
    struct BlockChannels
    {
        float* left = nullptr;
        float* right = nullptr;
        float* dry3 = nullptr;
        float* dry4 = nullptr;
        bool silentPair = false;
    };
    /** Where a hold group stands between spans: host samples of the current group
        already written (0 = the next host sample renders a new engine sample) and the
        engine sample that the group repeats. */
    struct HoldGroup
    {
        int counter = 0;
        float left = 0.0f, right = 0.0f, dry = 0.0f;
    };
    /** Engine samples rendered at a time between the host channels and the chain. */
    struct EngineScratch
    {
        static constexpr int size = 256;
        float left[size], right[size], dry[size];
    };
    /** Renders one block in spans between the positions of its MIDI events: each event
        is routed before the engine sample whose hold group covers its position, and
        the events the MIDI file player emits while the block runs are routed at the
        sample after the one that emitted them. The player advances one step per host
        sample. Nothing here allocates. */
    void renderBlockInSegments (BlockChannels out, int numSamples, const juce::MidiBuffer& midi,
                                HoldGroup& hold, EngineScratch& scratch, bool liveOutput);

    //==============================================================================
    // Offline render

    /** Renders the MIDI file player's whole sequence, from its start wherever playback
        stood, into a 16-bit stereo WAV file at the host rate, while the live output is
        silent; runs on the calling thread. Posts "CloseDialog" however it ends; false
        (and getLastRenderError) on failure. */
    bool renderSessionToWav (const juce::URL& target);
    /** Runs renderSessionToWav on the processor's own render thread. */
    bool startSessionRender (const juce::URL& target);
    /** Asks a running render to stop. */
    void abortSessionRender();
    juce::String getLastRenderError() const;
    /** Keeps the audio player's playlist, item, time and state in "lastPlaylist.xml". */
    void savePlaylist();
    /** Restores the audio player from "lastPlaylist.xml". */
    void loadPlaylist();
    /** What opening the audio player does first: while the player's playlist is empty,
        the playlist of the last session comes back (loadPlaylist). The editor calls this
        when its audio player button opens the player's page. True when a playlist was
        restored. Message thread. */
    bool restoreSavedPlaylistIfEmpty();
    /** One machine control command (the fifth byte of the message): play, stop, rewind
        or fast forward of the audio player; posts "UpdateAudioPlayer". */
    void handleMmcCommand (int command);

    /** The longest tail after the sequence when the organ never falls silent. */
    static constexpr double maxRenderTailSeconds = 10.0;

    //==============================================================================
    // Parameter changes

    /** Applies one host parameter to the engine, keeping the rotary switch and brake
        consistent, and tells the editor which parameter moved. */
    void applyParameterToEngine (int parameterIndex, float value);
    /** A change the host made itself, on the wrappers' road (see HostParameter): applied
        as any other, and the rotary switch follows the brake on the same road. Neither
        locks, waits nor allocates: the host's audio thread calls it. */
    void applyHostParameterChange (int parameterIndex, float value) noexcept;
    /** Queues the parameter as a controller message for the MIDI output when the MIDI map
        assigns it a controller. */
    void sendParameterAsCC (const ControlInfo& row, float value);

    //==============================================================================
    // Sub-presets

    /** Stores the current values of a sub-preset group (0 rotary, 1 reverb) under a
        name; the name "Reset" is reserved and stores nothing. A file that had to be kept
        aside, or could not be written, is reported (addRecoveryReport). */
    void storeSubPreset (int kind, const juce::String& presetName);
    /** Removes a named sub-preset from its kind's file; a failed write is reported. */
    void deleteSubPreset (int kind, const juce::String& presetName);
    /** Applies a named sub-preset; "Reset" restores the group's table defaults. */
    void applySubPreset (int kind, const juce::String& presetName);
    /** Sets every control of a rotary sub-preset to its table default. */
    void resetRotaryParameters();
    /** Writes the embedded default file into the folder when it is missing. */
    void installDefaultPresetFile (const juce::String& folder, const juce::String& fileName);

    //==============================================================================
    // Logs

    /** Appends a line to the log window when it exists; callable from any thread. The
        text form never allocates and suits the audio thread. */
    void logToHost (const char* line) noexcept;
    void logToHost (const juce::String& line);

    //==============================================================================
    // Recovery reports

    /** Says that a user file had to be moved aside, restored or kept as a copy, or could
        not be written: the line goes to the host log (and the process's log output), and
        waits for the editor, which takes it with takeRecoveryReports and shows it in a
        dialog. Any thread but the audio thread; the editor is told by the action message
        "RecoveryReport". */
    void addRecoveryReport (const juce::String& line);
    /** addRecoveryReport for each line of a text that is not empty. */
    void addRecoveryReports (const juce::String& lines);

    /** HostLogReports: every recovery report goes to the host's log too, where the
        format's wrapper gave one; a state the wrapper refused is reported as the organ's
        own refusals are. */
    void setHostLog (std::function<void (const juce::String& line)> log) override;
    /** A line for the host's log, the organ's log window and the process's log: something
        that went wrong which the musician need not act on (no dialog). Any thread but the
        audio thread. */
    void tellHost (const juce::String& line);
    void hostStateRefused (const juce::String& why) override;
    bool hostProgramChosen (int index) override;

    /** The reports not yet shown, oldest first, and forgets them, with the notices of
        the settings folder that no editor or window has shown yet (MusicianNotices):
        the editor calls it when it opens and on "RecoveryReport". */
    juce::StringArray takeRecoveryReports();

    /** The same, handed to `show`; only once it returns are the notices they came from
        removed, so that a process killed before it showed them leaves them to the next. */
    void showRecoveryReports (const std::function<void (const juce::StringArray&)>& show);

    /** Tells lines that must reach the musician even when no editor of this process
        ever opens (a host's scanner) or the process is about to end: the host log and
        the process's log output now, and a notice of the settings folder for the next
        editor or window to open, in whichever process. Message thread. */
    void tellLasting (const juce::StringArray& lines);

    /** Keeps the unsaved take of a state that `owner` (words for the musician) saved
        and this instance's state is about to replace, as a file of the takes folder, and
        tells where it went. False when the take could not be written: the state must stay
        where it is. Message thread. */
    bool keepTakeOfState (const juce::MemoryBlock& state, const juce::String& owner);
    /** The state last given could not be stored: the take it held is kept at the
        instance's end (keepTakeAtEnd) as if no state had been given. */
    void forgetStateGiven();

    /** A take played since this instance's state was last given to the host or
        restored, and not written to a file: what is freed with the instance now. */
    struct TakeAtState
    {
        uint32_t take = 0;
        int events = 0;
    };

    /** Prepares the crash log for the settings folder and installs writeCrashLog as the
        application's crash handler (the standalone program's constructor does). */
    static void installCrashHandler();
    /** The standalone program's crash handler: writes "CrashLog.txt" into the settings
        folder with async-signal-safe calls only. */
    static void writeCrashLog (void* platformCrashInfo);

    //==============================================================================
    /** The buses of the instrument: output "ZW6-II" and output "Dry Organ", both stereo. */
    static BusesProperties makeBusesProperties();

    //==============================================================================
    // Members, in the order of their lifetimes: the destructor releases the owned
    // objects in the reverse of this order.

    std::unique_ptr<ProgramBank> programManager;
    std::unique_ptr<QvoMidiMapManager> midiMapManager;

    /** The on-screen keyboard: its window's state and the events played on it and lit on it. */
    KeyboardHandOver keyboardHandOver;
    std::atomic<bool>& keyboardWindowOpen = keyboardHandOver.windowOpen;
    std::atomic<bool>& keyboardWindowSmall = keyboardHandOver.windowSmall;

    /** The mirrors of the global settings (see GlobalSettingsTable); the names below
        are the processor's own handles on them. */
    GlobalSettings globalSettings;

    std::unique_ptr<MidiSessionRecorder> sessionRecorder;
    std::unique_ptr<MidiFilePlayer> midiFilePlayer;
    /** The recorded take as the player holds it, for the recorder's page (message thread). */
    std::unique_ptr<SessionTake> sessionTake;
    std::atomic<bool>& sessionRecorderOn = globalSettings.sessionRecorderOn;
    /** Events the MIDI file player emitted since the last block (audio thread only). */
    juce::MidiBuffer filePlayerMidiBuffer;
    std::atomic<bool> offlineRenderActive { false };
    /** Whether blocks may render the chain (between prepareToPlay and releaseResources),
        or the changing threads apply their changes to it (see parameterRoad). */
    BlockGate blockGate;
    /** True while processBlock is inside; the render waits for it to clear. */
    std::atomic<bool>& audioBlockRunning = blockGate.blockInside;

    float engineSampleRate = 44100.0f;
    int holdFactor = 1;
    /** The live output's hold group; kept across blocks so that a hold group split by
        a block edge stays whole. */
    HoldGroup liveHold;
    EngineScratch liveScratch;
    /** How the MIDI file player's releases reach the chain: while the block runs the
        player ahead of the render, a release waits for the render to reach its sample;
        from any other thread it is the chain's own request. */
    FilePlayerRelease filePlayerRelease;

    /** The sound engine. Replaced only by prepareToPlay (while no block runs), under
        chainLock; parameter changes reach it through parameterRoad only. */
    std::unique_ptr<OrganSignalChain> signalChain;
    juce::SpinLock chainLock;

    /** What the MIDI monitor shows: filled on the audio thread while a monitor is
        showing. The editor creates the component: `MidiMonitor (midiMonitorFeed)`. */
    MidiMonitorFeed midiMonitorFeed;
    /** What the voice monitor shows, for the monitor of each editor (message thread). */
    VoiceMonitorShown voiceMonitorShown;
    std::unique_ptr<QvoJuceAudioPlayer> audioPlayer;

    PeakFollower leftPeakFollower, rightPeakFollower;
    std::atomic<float> meterLevelLeft { 0.0f }, meterLevelRight { 0.0f };

    std::unique_ptr<QvoMidiJSProcessor> scriptProcessor;
    /** On while the directives of a script act: for this project, once its script ran. */
    std::atomic<bool>& scriptProcessorEnabled = globalSettings.scriptProcessorEnabled;
    /** The switch the global settings asked for at start that has not taken effect: the
        standalone program's script that was never saved (it comes with the state), or a
        plug-in's, which takes the global switch only from a state saved before the switch
        went into the state. Message thread. */
    std::optional<ScriptSwitch> switchFromGlobals;
    std::unique_ptr<QvoMidiChordDetector> chordDetector;

    /** The plug-in's MIDI output, taken by the next block (guarded by outgoingLock; the
        audio thread only try-locks it, so a busy editor delays events by one block). */
    juce::MidiBuffer outgoingMidiBuffer;
    juce::SpinLock outgoingLock;
    /** Set with an event added to outgoingMidiBuffer, cleared when a block takes them:
        a block tries the lock only when something waits. */
    std::atomic<bool> outgoingPending { false };

    std::atomic<int> upperMidiActivity { 0 }, lowerMidiActivity { 0 };
    /** What wakes the editor's resting display refresh: each block publishes what the
        refresh would show. */
    DisplayWake displayWake;
    /** Notes that lit an activity light or a key of the keyboard window (audio thread). */
    int notesShown = 0;
    /** Host samples since the display's picture was last published, and the notes it
        counted (audio thread): see processPreparedBlock. */
    int samplesSincePicture = 0, notesInPicture = -1;

    /** The remote-input receiver while remote input is on. The audio thread reaches it
        through remoteInputLive and marks its use with remoteInputInUse; replacing or
        removing it first unpublishes it and waits for a use in progress to end. */
    std::unique_ptr<IPCReceiverClass> remoteInput;
    std::atomic<IPCReceiverClass*> remoteInputLive { nullptr };
    std::atomic<bool> remoteInputInUse { false };
    std::atomic<float> remoteInputLevel { 0.0f };
    /** See getNumDroppedOversizedEvents. */
    std::atomic<juce::uint64> droppedOversizedEvents { 0 };
    /** See setHostBlockInput. */
    std::atomic<HostBlockInput*> hostBlockInput { nullptr };
    /** What the recorder is given for the samples a host's device dropped. */
    const juce::MidiBuffer noBlockEvents;
    /** Received samples are limited to this magnitude (a few times full scale). */
    static constexpr float maxRemoteInputSample = 4.0f;

    std::unique_ptr<QvoNotificationSystem> notificationSystem;

    /** A copy of the settings folder for the sub-preset files. */
    juce::String presetFolder;
    /** The settings folder, ending with the path separator. */
    juce::String settingsFolder;
    std::unique_ptr<SharedSettingsFile> settingsFile;
    /** Why the settings file was moved aside at construction; empty when it was not. */
    juce::String settingsProblem;

    juce::CriticalSection recoveryReportsLock;
    juce::StringArray pendingRecoveryReports;
    // Set by the wrapper before any report can come from a host's call, and taken back
    // (on any thread) as the host frees the instance: held by hostLogLock.
    std::function<void (const juce::String& line)> hostLog;
    juce::CriticalSection hostLogLock;

    /** Received MIDI to the manuals, pedals, MIDI map and hand-overs; keeps the
        sustain pedal's state (audio or render thread). */
    MidiRouting midiRouting;

    std::atomic<bool>& receiveProgramChanges = globalSettings.receiveProgramChanges;
    std::atomic<bool>& receiveControllers = globalSettings.receiveControllers;
    std::atomic<bool>& useAftertouch = globalSettings.useAftertouch;
    std::atomic<bool>& drawbarPresetOctave = globalSettings.drawbarPresetOctave;
    std::atomic<bool>& sendControllerSnapshot = globalSettings.sendControllerSnapshot;
    std::atomic<bool>& audioPlayerMmc = globalSettings.audioPlayerMmc;
    std::atomic<int>& upperMidiChannel = globalSettings.upperMidiChannel;
    std::atomic<int>& lowerMidiChannel = globalSettings.lowerMidiChannel;
    std::atomic<int>& pedalMidiChannel = globalSettings.pedalMidiChannel;
    std::atomic<int>& sustainPedalFunction = globalSettings.sustainPedalFunction;
    std::atomic<int>& swellPedalCurve = globalSettings.swellPedalCurve;
    std::atomic<float>& tuningFrequency = globalSettings.tuningFrequency;

    /** Keeps the rotary speed switch and the brake consistent, from any thread. */
    RotaryBrakeLink rotaryBrakeLink;

    std::unique_ptr<QvoHostLoggerWindow> hostLogger;

    /** Action messages raised on any thread, delivered on the message thread. */
    PendingActionMessages pendingMessages;

    //==============================================================================
    // Takes

    /** The folder where takes go that were replaced before they were saved. */
    juce::File getTakesFolder() const;
    /** Writes a take that something replaces into the takes folder and says where in
        the window, or that it could not be and what became of it instead (the recorder's
        onSetAside): true once the take is whole in a file. */
    bool setTakeAside (const juce::MidiMessageSequence& take, MidiSessionRecorder::SetAside why);

private:
    /** Held through a save and a restore of the host state, so that a save sees the state
        as it was before a restore on another thread or as it is after it, whole. */
    juce::CriticalSection hostStateLock;
    /** The unsaved take's element for a state of `usedBytes` without it: what fits the
        room the settings reader leaves, and where the whole take is when it does not. */
    std::unique_ptr<juce::XmlElement> takeForState (const juce::MidiMessageSequence& take, uint32_t takeNumber, size_t usedBytes);
    /** The take a state carries: the recorder's take not written to a file, or the
        beginning (perhaps no event of it) of one a restored state said was whole in the
        takes folder, while nothing was recorded since. */
    bool unsavedTakeForState (juce::MidiMessageSequence& take, uint32_t& takeNumber);
    /** Makes the take of a restored state (or none) the recorder's, and tells what was
        left out of it. */
    void restoreTake (const juce::XmlElement* element);
    /** Writes the take not written to a file, when the host has not had it as it stands
        (takeInLastState), into the takes folder, and tells where it went; a take that
        cannot be written keeps its journal for the next start. The instance goes. */
    void keepTakeAtEnd();
    /** The recorder's take as the last state given to the host or restored held it
        (hostStateLock). */
    TakeAtState takeInLastState;
    /** Marks a take recorded without a journal while this instance lives. */
    std::unique_ptr<MusicianNotices::UnjournaledMark> unjournaledMark;
    /** Tells, at once and where the musician looks, that the take being recorded has no
        journal (the recorder's onJournalProblem). */
    void tellJournalProblem (const juce::String& line);
    /** Tells that events played found the recorder's ring full (its onLoss). */
    void tellLostEvents (uint64_t events, double secondsIntoTake);
    /** The take last written whole for a state that could not hold it (hostStateLock). */
    uint32_t wholeTakeNumber = 0;
    int wholeTakeEvents = 0;
    juce::File wholeTakeFile;
    /** The take a restored state brought back holding the beginning of one whose whole
        is in the takes folder: the recorder's take it became, the file's name and the
        events the state left out (hostStateLock). */
    struct RestoredWholeTake
    {
        uint32_t take = 0;
        int events = 0;
        juce::String name;
        int eventsLeftOut = 0;
    };
    RestoredWholeTake restoredWholeTake;
    /** Switches the processor on by running the restored script (or off); see
        runRestoredScript. */
    void applyScriptSwitch (const ScriptSwitch& wanted, bool runningScriptCameBack);

    /** Passes an applied global setting on to the part it reaches (the signal chain, the
        audio player) when that part exists. */
    void applyGlobalSettingToParts (const GlobalSettingsTable::Entry& entry, const juce::String& value);

    void createHostParameters();
    /** Which road a change came by: the framework's parameter listener, or a host's own
        change through the wrappers (see HostParameter::setValueFromHost). */
    /** Which road a change came by: the framework's parameter listener, a host's own
        change through the wrappers (see HostParameter::setValueFromHost), or the organ's
        own while it plays (HostParameter::setValueFromOrgan). */
    enum class ChangeRoad { listener, host, organ };
    void applyParameter (int parameterIndex, float value, ChangeRoad road);
    void logParameterChange (int parameterIndex, float value) noexcept;

    /** Hears the host's changes of every host parameter. */
    struct HostRoad final : HostParameterRoad
    {
        explicit HostRoad (PluginProjectAudioProcessor& p) : owner (p) {}
        void hostChangedParameter (int parameterIndex, float normalisedValue) noexcept override;
        void organChangedParameter (int parameterIndex, float normalisedValue) noexcept override;
        PluginProjectAudioProcessor& owner;
    };
    HostRoad hostRoad { *this };

    /** The parameters the organ moved itself while it played (a mapped controller, the
        sustain pedal, a drawbar preset key), taken on the message thread, where their
        listeners (the wrappers, which tell the host, and the editor's) are told: telling
        them on the audio thread took the framework's listener lock and the wrappers'
        locks behind it. */
    ChangedParameterFlags organChanges { (std::size_t) numControls };
    void tellOrganChanges();
    /** The thread telling the listeners of the organ's changes, while it does: the
        processor's own listener, also told, has applied them already. */
    std::atomic<juce::Thread::ThreadID> tellingThread { nullptr };
    struct OrganChangeTeller : RealtimeAsyncUpdater
    {
        explicit OrganChangeTeller (PluginProjectAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.tellOrganChanges(); }
        PluginProjectAudioProcessor& owner;
    };
    OrganChangeTeller organChangeTeller { *this };
    void showOnKeyboard (bool noteOn, int manual, int note) noexcept;
    void setRotarySwitch (float value);

    /** What MIDI routing acts on: the chain, the host parameters, the displays and the
        hand-overs of this processor. */
    struct RoutingTarget final : MidiRouting::Target
    {
        explicit RoutingTarget (PluginProjectAudioProcessor& p) : owner (p) {}
        MidiRouting::KeyboardLayout prepareNote() override;
        void engineNoteOn (int manual, int key) override;
        void engineNoteOff (int manual, int key, int releaseVelocity) override;
        void legacyEngineMessage (std::uint8_t status, std::uint8_t note, std::uint8_t velocity) override;
        void selectDrawbarPreset (bool upper, int preset) override;
        void markActivity (int manual) override;
        void showNote (bool noteOn, int manual, int note) override;
        void setRotarySwitch (float value) override;
        void setSustain (int manual, bool down) override;
        void allNotesOff() override;
        void mapController (const juce::MidiMessage& message) override;
        void requestProgram (int programNumber) override;
        void machineControl (int command) override;
        bool isLogging() const override;
        void log (const char* line) override;
        PluginProjectAudioProcessor& owner;
    };
    RoutingTarget routingTarget { *this };
    /** The routing settings as they stand now. */
    MidiRouting::Settings midiRoutingSettings() const noexcept;
    void handleProgramChangeRequests();
    void renderEngineSpan (BlockChannels& out, int from, int to, HoldGroup& hold, EngineScratch& scratch, bool liveOutput) noexcept;
    void routeFilePlayerEvents();

    /** processBlock's work, with any cancellation of the calling thread held off (see
        ThreadCancellation). */
    void processHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** One block no longer than the length the host prepared for, once processBlock has
        let it render and given it what a host of our own placed for it. processBlock
        hands a longer one over in pieces of that length (longBlocks), each played as the
        host's own block of that length would be. */
    void processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** The published remote-input receiver's audio (into the main pair) and MIDI, with
        its use marked. Audio thread. */
    void takeRemoteInput (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Cuts a block longer than the last prepareToPlay's length; no limit before the
        first. Each piece's events have the room of several times what a wrapper reserves
        for a block's events, made with the processor, and the pieces' MIDI output is
        gathered aside (in the same room) while the block's own events are read. */
    LongBlockSplitter longBlocks;
    juce::MidiBuffer longBlockOutput;
    static constexpr int longBlockMidiRoom = 65536;

    /** Program changes received by MIDI, handed to the message thread. */
    struct ProgramChangeHandOver : RealtimeAsyncUpdater
    {
        explicit ProgramChangeHandOver (PluginProjectAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.handleProgramChangeRequests(); }
        PluginProjectAudioProcessor& owner;
        std::atomic<int> pendingProgram { -1 };
    };
    ProgramChangeHandOver programChangeHandOver { *this };

    /** Builds the legacy engine's tables now, when they were never built: on the message
        thread as soon as the legacy engine is chosen there, and in prepareToPlay when the
        parameters ask for it (from any other thread the engine's own thread builds them).
        createSignalChain waits for a build in progress before it frees the chain the
        build works on. */
    void prepareLegacyEngine();
    /** Offline processing only (the thread may wait): builds the legacy tables before a
        block when the legacy engine is chosen or its tables were asked for. */
    void prepareWantedLegacyTables();
    std::atomic<int> legacyBuildsInProgress { 0 };
    /** The message thread, when the processor was made on it (the framework's own test
        for it takes a mutex, which the audio thread must not). */
    const juce::Thread::ThreadID legacyBuildThread = currentThreadIfMessageThread();
    static juce::Thread::ThreadID currentThreadIfMessageThread()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread() ? juce::Thread::getCurrentThreadId() : nullptr;
    }

    /** Parameter changes on their way to the chain: applyParameterToEngine marks the
        row on whatever thread it runs; the thread that renders applies the marked rows
        before each MIDI event it routes and before each span it renders. While no block
        may run (before prepareToPlay, after releaseResources, with no render going on)
        the changing thread applies them itself, under chainLock, once no block is
        inside (see blockGate). */
    ParameterRoad parameterRoad;
    void applyMarkedParameters() noexcept { parameterRoad.applyMarked (*signalChain); }
    void settleParametersWhileIdle();

    /** Held while a render starts or ends and while prepareToPlay decides whether the
        engine may be prepared now or after the render. Never taken on the audio thread. */
    juce::CriticalSection renderStateLock;
    bool prepareDeferred = false;
    double deferredPrepareRate = 0.0;

    std::unique_ptr<SessionRenderThread> sessionRenderThread;
    std::unique_ptr<MachineControlWorker> machineControl;
    juce::String lastRenderError;
    juce::SpinLock renderErrorLock;

    // Literal IDs: these run on the audio thread when a controller moves the rotary switch.
    void setParameterQuietly (const char* controlId, float normalisedValue);
    void setParameterNotifying (const char* controlId, float normalisedValue);
    void postParameterUpdate (int parameterIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
