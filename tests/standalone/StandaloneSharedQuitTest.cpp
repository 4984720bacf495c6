// Two real standalone programs on one settings folder, both recording, sent SIGTERM in
// the same instant (a logout or a shutdown does this). Each read the settings file,
// looked for the other's state and wrote its own later, with nothing between them: the
// one that wrote last wrote over the other's state, and the take it held was nowhere.

#include "miditools/takes/TakeJournal.h"
#include "processor/PluginProcessor.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "support/TestOutput.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>

using namespace ProgramRunner;

namespace
{
using Keys = std::multiset<int>;

juce::File takesFolderOf (const ProgramHome& home)
{
    return home.sharedSettingsFolder().getChildFile ("Takes");
}

void switchRecorderOn (const ProgramHome& home)
{
    ASSERT_TRUE (home.sharedSettingsFolder().createDirectory());
    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".globals";
    juce::PropertiesFile globals (home.sharedSettingsFolder().getChildFile ("ZW6-II.globals"), options);
    globals.setValue ("SessionRecorder", "1");
    ASSERT_TRUE (globals.save());
}

Keys keysOf (const juce::MidiMessageSequence& sequence)
{
    Keys keys;
    for (const auto* e : sequence)
        if (e->message.isNoteOn())
            keys.insert (e->message.getNoteNumber());
    return keys;
}

/** Whether a journal of the takes folder holds the key let go: the program recorded it. */
bool journalHoldsRelease (const ProgramHome& home, int key)
{
    for (const auto& file : takesFolderOf (home).findChildFiles (juce::File::findFiles, false, "*.journal"))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        if (const auto take = TakeJournal::read (bytes))
            for (const auto* e : *take)
                if (e->message.isNoteOff() && e->message.getNoteNumber() == key)
                    return true;
    }
    return false;
}

/** Every take kept: the one in the settings file's processor state and those of the
    takes folder's MIDI files. */
std::vector<Keys> takesKept (const ProgramHome& home)
{
    std::vector<Keys> takes;

    const auto settings = home.sharedSettingsFolder().getChildFile ("ZW6-II.settings");
    juce::MemoryBlock state;
    if (settings.existsAsFile() && state.fromBase64Encoding (openSettings (settings)->getValue ("filterState")) && state.getSize() > 0)
    {
        PluginProjectAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        MidiSessionRecorder::Take take;
        if (processor.sessionRecorder->copyTake (take) && take.sequence.getNumEvents() > 0)
            takes.push_back (keysOf (take.sequence));
    }

    for (const auto& file : takesFolderOf (home).findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        Keys keys;
        if (in.openedOk() && midi.readFrom (in))
            for (int t = 0; t < midi.getNumTracks(); ++t)
                keys.merge (keysOf (*midi.getTrack (t)));
        takes.push_back (keys);
    }
    return takes;
}

/** The MIDI input port of a program on the server other than those given, once there. */
juce::String newMidiInput (const JackProbe& probe, const juce::StringArray& known)
{
    juce::String found;
    waitFor ([&]
    {
        for (const auto& port : probe.portsMatching ("^ZW6-II.*:midi_in$"))
            if (! known.contains (port))
                found = port;
        return found.isNotEmpty();
    }, std::chrono::seconds (60), std::chrono::milliseconds (20));
    return found;
}

/** Plays one key into one program only, until its journal holds it. */
bool playInto (JackProbe& probe, const ProgramHome& home, const juce::String& input, int key)
{
    const auto out = probe.fullName ("midi_out");
    if (! probe.connect (out.toRawUTF8(), input.toRawUTF8()))
        return false;

    const bool heard = probe.sendUntilHeard ({ { 0x90, (juce::uint8) key, 100 }, { 0x80, (juce::uint8) key, 0 } },
                                             [&] { return waitFor ([&] { return journalHoldsRelease (home, key); }, std::chrono::seconds (20)); });
    return probe.disconnect (out.toRawUTF8(), input.toRawUTF8()) && heard;
}
} // namespace

TEST (StandaloneTakeKeeping, TwoProgramsQuittingInTheSameInstantBothKeepTheirTake)
{
    constexpr int rounds = 20;
    JackServer server (48000, 256);
    ASSERT_TRUE (server.isRunning()) << server.getLog();
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();

    const auto started = std::chrono::steady_clock::now();
    int roundsWithBothTakes = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ProgramHome home;
        ASSERT_NO_FATAL_FAILURE (switchRecorderOn (home));

        // Two programs on the one home, each with a key of its own played into it.
        StandaloneRun first (home.folder, display.getName(), server.getName());
        StandaloneRun second (home.folder, display.getName(), server.getName());
        ASSERT_TRUE (first.start());
        const auto firstInput = newMidiInput (probe, {});
        ASSERT_TRUE (firstInput.isNotEmpty()) << first.getOutput();
        ASSERT_TRUE (second.start());
        const auto secondInput = newMidiInput (probe, { firstInput });
        ASSERT_TRUE (secondInput.isNotEmpty()) << second.getOutput();

        ASSERT_TRUE (playInto (probe, home, firstInput, 60)) << first.getOutput();
        ASSERT_TRUE (playInto (probe, home, secondInput, 72)) << second.getOutput();

        // Both told to end in the same instant, and both end as asked.
        first.signal (SIGTERM);
        second.signal (SIGTERM);
        EXPECT_EQ (first.waitForExit (60000), 0) << first.getOutput();
        EXPECT_EQ (second.waitForExit (60000), 0) << second.getOutput();

        // Every key played is kept, in the settings file's state or the takes folder.
        // Each is its own program's take as a rule; where a program's JACK client opened
        // again as it started, both keys may have reached that one program, whose take
        // then holds both: still nothing may be lost.
        const auto takes = takesKept (home);
        Keys kept;
        for (const auto& take : takes)
            kept.insert (take.begin(), take.end());
        const bool both = kept.count (60) >= 1 && kept.count (72) >= 1;
        EXPECT_TRUE (both) << takes.size() << " takes kept; the takes folder holds "
                           << takesFolderOf (home).findChildFiles (juce::File::findFiles, false).size() << " files\n"
                           << first.getOutput();
        if (! both)
            home.folder.copyDirectoryTo (TestOutput::file ("standalone", "shared-quit-round-" + juce::String (round)));
        roundsWithBothTakes += both ? 1 : 0;
    }

    EXPECT_EQ (roundsWithBothTakes, rounds);
    std::cout << "[ measured ] " << rounds << " rounds in "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count() << " ms\n";
}
