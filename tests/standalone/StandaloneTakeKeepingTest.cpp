// The standalone program's holder and window in this process, as a musician's session
// meets them: the audio device opens only well after the program started (a JACK server
// started late, its output then chosen) with the recorder remembered on, and two
// programs sharing one settings file both quit with a take neither saved.

#include "core/files/SettingsFile.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsLocation.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StoredPluginState.h"
#include "processor/ProgramTestSupport.h"
#include "support/ForeignLockHolder.h"
#include "miditools/takes/UnsavedTake.h"
#include "processor/ProgramHostState.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
constexpr int sampleRate = 48000;
constexpr int period = 256;

juce::File settingsFolder() { return juce::File (SettingsLocation::settingsFolderPath()); }
juce::File takesFolder() { return settingsFolder().getChildFile ("Takes"); }

/** Points this process's JACK clients at a server by name, as the program's environment would. */
class JackEnvironment
{
public:
    explicit JackEnvironment (const juce::String& serverName)
    {
        for (const auto* name : { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" })
            if (const auto* value = std::getenv (name))
                saved[name] = value;
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackEnvironment()
    {
        for (const auto* name : { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" })
        {
            if (const auto found = saved.find (name); found != saved.end())
                setenv (name, found->second.c_str(), 1);
            else
                unsetenv (name);
        }
    }

private:
    std::map<std::string, std::string> saved;
};

/** The note-ons the journals of the takes folder hold, read as the next start would. */
int journalledNotes()
{
    int notes = 0;
    for (const auto& file : takesFolder().findChildFiles (juce::File::findFiles, false, "*.journal"))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        if (const auto take = TakeJournal::read (bytes))
            for (const auto* e : *take)
                notes += e->message.isNoteOn() ? 1 : 0;
    }
    return notes;
}

/** The keys struck in a state's unsaved take, or in a MIDI file's one track. */
std::vector<int> keysOf (const juce::MidiMessageSequence& take)
{
    std::vector<int> keys;
    for (const auto* e : take)
        if (e->message.isNoteOn())
            keys.push_back (e->message.getNoteNumber());
    return keys;
}

std::vector<int> keysInStoredState (const juce::String& text)
{
    juce::MemoryBlock state;
    if (! QvoStandalone::StoredPluginState::decode (text, state))
        return {};
    const auto document = ProgramHostState::parseStateBlock (state.getData(), (int) state.getSize());
    const auto* element = document != nullptr ? document->getChildByName (UnsavedTake::tagName) : nullptr;
    const auto take = element != nullptr ? UnsavedTake::fromXml (*element) : std::nullopt;
    return take ? keysOf (*take) : std::vector<int>();
}

std::vector<std::vector<int>> takesInFolder()
{
    std::vector<std::vector<int>> takes;
    for (const auto& file : takesFolder().findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (in.openedOk() && midi.readFrom (in))
            takes.push_back (keysOf (*midi.getTrack (0)));
    }
    return takes;
}

juce::File freshFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

/** A standalone program in this process on a settings file: its window, holder and
    organ, recording a take of its own. */
struct Program
{
    // The program's own delay: changes are written some seconds later, or as it quits.
    explicit Program (const juce::File& f)
        : settings (f, 3000),
          window (std::make_unique<QvoStandalone::StandaloneFilterWindow> ("ZW6-II", juce::Colours::darkgrey, &settings, false))
    {
        window->getPluginHolder()->getDeviceManager().closeAudioDevice();
        organ = dynamic_cast<PluginProjectAudioProcessor*> (window->getPluginHolder()->getProcessor());
    }

    void record (std::initializer_list<int> keys)
    {
        organ->prepareToPlay (44100.0, 512);
        organ->sessionRecorderOn = true;
        organ->setSessionRecorderEnabled (true);
        juce::AudioBuffer<float> audio (2, 512);
        for (const int key : keys)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 10);
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 300);
            organ->processBlock (audio, midi);
        }
    }

    /** Quits as the program does: the window goes, saving the state, and the settings
        are written. */
    void quit()
    {
        window.reset();
        settings.save();
    }

    UserFiles::SettingsFile settings;
    std::unique_ptr<QvoStandalone::StandaloneFilterWindow> window;
    PluginProjectAudioProcessor* organ = nullptr;
};

void rememberRecorderOn()
{
    settingsFolder().deleteRecursively();
    PluginProjectAudioProcessor first;
    first.setGlobalSetting ("SessionRecorder", "1");
}
} // namespace

TEST (StandaloneTakeKeeping, ARecorderRememberedOnIsJournaledWhenTheDeviceOpensLate)
{
    ignoreXErrors();
    rememberRecorderOn();
    const auto serverName = "zw6-late-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    const JackEnvironment environment (serverName);
    const auto folder = freshFolder ("standalone-late-device");

    // The program starts with no server to play through: nothing is prepared.
    UserFiles::SettingsFile settings (folder.getChildFile ("ZW6-II.settings"), 3000);
    auto window = std::make_unique<QvoStandalone::StandaloneFilterWindow> ("ZW6-II", juce::Colours::darkgrey, &settings, false);
    window->setVisible (true);
    auto& holder = *window->getPluginHolder();
    auto& devices = holder.getDeviceManager();
    auto* organ = dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
    ASSERT_NE (organ, nullptr);
    ASSERT_TRUE (organ->sessionRecorderOn.load());
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr) << "no device at start";
    ASSERT_TRUE (MessagePump::until ([&] { return ! organ->sessionRecorder->isCollecting(); }));

    // The server comes, and the musician chooses its output.
    ProgramRunner::JackServer server (sampleRate, period, serverName);
    ASSERT_TRUE (server.isRunning());
    devices.setCurrentAudioDeviceType ("JACK", true);
    auto* type = devices.getCurrentDeviceTypeObject();
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = type->getDeviceNames (false)[0];
    setup.sampleRate = sampleRate;
    setup.bufferSize = period;
    (void) devices.setAudioDeviceSetup (setup, true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    JackProbe probe (serverName);
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();
    ASSERT_TRUE (MessagePump::until ([&probe] { return probe.hasPort ("ZW6-II:midi_in"); }));
    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), "ZW6-II:midi_in"));

    for (int key = 0; key < 3; ++key)
    {
        SCOPED_TRACE (key);
        const auto before = journalledNotes();
        EXPECT_TRUE (probe.sendUntilHeard ({ { 0x90, (juce::uint8) (60 + key), 100 }, { 0x80, (juce::uint8) (60 + key), 0 } },
                                           [&] { return MessagePump::until ([&] { return journalledNotes() > before; }, 20000); }))
            << "the key reaches the journal";
    }

    window.reset();
    devices.closeAudioDevice();
    folder.deleteRecursively();
}

TEST (StandaloneTakeKeeping, TwoProgramsOnOneSettingsFileBothKeepTheirTakeOnQuitting)
{
    ignoreXErrors();
    settingsFolder().deleteRecursively();
    const JackEnvironment noServer ("zw6-none-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const auto folder = freshFolder ("standalone-two-programs");
    const auto file = folder.getChildFile ("ZW6-II.settings");

    // Two programs, started one after the other on one settings file; each records a
    // take of its own.
    {
        Program first (file), second (file);
        ASSERT_NE (first.organ, nullptr);
        ASSERT_NE (second.organ, nullptr);
        first.record ({ 60, 64, 67 });
        second.record ({ 72, 76 });
        first.quit();
        ASSERT_EQ (keysInStoredState (UserFiles::SettingsFile (file, -1).getValue ("filterState")), (std::vector<int> { 60, 64, 67 }));
        second.quit();
    }

    // The second take is the settings file's; the first, which it replaced there, is in
    // the takes folder.
    EXPECT_EQ (keysInStoredState (UserFiles::SettingsFile (file, -1).getValue ("filterState")), (std::vector<int> { 72, 76 }));
    EXPECT_EQ (takesInFolder(), (std::vector<std::vector<int>> { { 60, 64, 67 } }));

    // Told to the next window that opens.
    PluginProjectAudioProcessor next;
    const auto told = next.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("shares the settings file") && told.contains ("was kept in " + takesFolder().getFullPathName())) << told;
    folder.deleteRecursively();
}

TEST (StandaloneTakeKeeping, AQuitWhileAnotherProgramHoldsTheSettingsFolderKeepsTheTakeInTheTakesFolderAndTellsIt)
{
    // Another program holds the folder's lock (stopped between its reading and its
    // writing): the quit waits a bounded time, writes nothing as though it held the lock,
    // keeps the take in the takes folder and tells why.
    ignoreXErrors();
    settingsFolder().deleteRecursively();
    const JackEnvironment noServer ("zw6-none-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const auto folder = freshFolder ("standalone-locked-quit");
    const auto file = folder.getChildFile ("ZW6-II.settings");

    {
        Program program (file);
        ASSERT_NE (program.organ, nullptr);
        program.record ({ 62, 65 });

        ForeignLockHolder other (folder);
        ASSERT_TRUE (other.isHolding());
        program.window.reset();
        EXPECT_TRUE (keysInStoredState (UserFiles::SettingsFile (file, -1).getValue ("filterState")).empty())
            << "no state written without the lock";
        other.release();
    }

    EXPECT_EQ (takesInFolder(), (std::vector<std::vector<int>> { { 62, 65 } }));
    PluginProjectAudioProcessor next;
    const auto told = next.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("could not be stored in the settings file " + file.getFullPathName()) && told.contains ("locked by another program"))
        << told;
    EXPECT_TRUE (told.contains ("was kept in " + takesFolder().getFullPathName())) << told;
    folder.deleteRecursively();
}

TEST (StandaloneTakeKeeping, AStateTheSettingsFileCannotHoldLeavesItsTakeInTheTakesFolderAndTellsIt)
{
    // The settings file cannot take the state (a file-size limit, as a quota or a full
    // disk): the state was handed over as though stored, the file written only after
    // the organ had gone, and the take was nowhere.
    ignoreXErrors();
    settingsFolder().deleteRecursively();
    const JackEnvironment noServer ("zw6-none-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const auto folder = freshFolder ("standalone-full-settings");
    const auto file = folder.getChildFile ("ZW6-II.settings");

    {
        Program program (file);
        ASSERT_NE (program.organ, nullptr);
        program.record ({ 67, 71 });

        // Room for a take's file and a notice, not for a state.
        juce::MemoryBlock state;
        program.organ->getStateInformation (state);
        const auto limit = (rlim_t) juce::jmin<size_t> (16384, state.toBase64Encoding().getNumBytesAsUTF8() / 2);
        ASSERT_GT (limit, 4096u) << "a state far larger than a take of two keys";
        {
            ProgramTests::ScopedFileSizeLimit full (limit);
            program.quit();
        }
    }

    EXPECT_TRUE (keysInStoredState (UserFiles::SettingsFile (file, -1).getValue ("filterState")).empty());
    EXPECT_EQ (takesInFolder(), (std::vector<std::vector<int>> { { 67, 71 } }));
    PluginProjectAudioProcessor next;
    const auto told = next.takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (told.contains ("could not be stored in the settings file " + file.getFullPathName())) << told;
    EXPECT_TRUE (told.contains ("was kept in " + takesFolder().getFullPathName())) << told;
    folder.deleteRecursively();
}
