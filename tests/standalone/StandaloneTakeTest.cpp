// The real standalone program as a musician records with it: the session recorder on,
// three keys played into its MIDI port on a JACK server (the dummy driver, under a private
// name), then the program quits each way a user or the system ends it. The take that was
// never saved is in the settings file, and a second run brings it back and keeps it.

#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "processor/PluginProcessor.h"
#include "standalone/JackProbe.h"
#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "standalone/SurfaceMap.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using namespace ProgramRunner;

namespace
{
/** The notes a stored processor state keeps as the recorder's take: the keys struck,
    and the keys let go. */
struct Notes
{
    std::multiset<int> on, off;
};

Notes takeIn (const juce::String& encodedState)
{
    juce::MemoryBlock state;
    Notes notes;
    if (! state.fromBase64Encoding (encodedState) || state.getSize() == 0)
        return notes;

    PluginProjectAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    MidiSessionRecorder::Take take;
    if (processor.sessionRecorder->copyTake (take))
        for (const auto* e : take.sequence)
        {
            if (e->message.isNoteOn())
                notes.on.insert (e->message.getNoteNumber());
            else if (e->message.isNoteOff())
                notes.off.insert (e->message.getNoteNumber());
        }
    return notes;
}

/** The recorder on from the start, as the setting a user switched on before leaves it. */
void switchRecorderOnInSettings (const ProgramHome& home)
{
    ASSERT_TRUE (home.sharedSettingsFolder().createDirectory());
    juce::PropertiesFile::Options options;
    options.applicationName = "ZW6-II";
    options.filenameSuffix = ".globals";
    juce::PropertiesFile globals (home.sharedSettingsFolder().getChildFile ("ZW6-II.globals"), options);
    globals.setValue ("SessionRecorder", "1");
    ASSERT_TRUE (globals.save());
}

bool clickCloseButton (StandaloneRun& run, const WindowGeometry& window)
{
    return run.click (window.id, window.bounds.getWidth() - 20, 17);
}

/** The program's ports on the server, connected to the probe's. */
bool connectProbe (JackProbe& probe)
{
    const bool portsUp = waitFor ([&probe]
    {
        return probe.hasPort ("ZW6-II:out_1") && probe.hasPort ("ZW6-II:out_2") && probe.hasPort ("ZW6-II:midi_in");
    }, std::chrono::seconds (20));
    return portsUp && probe.connect (probe.fullName ("midi_out").toRawUTF8(), "ZW6-II:midi_in")
           && probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8())
           && probe.connect ("ZW6-II:out_2", probe.fullName ("in_2").toRawUTF8());
}

/** Whether the program's output rises above the level, or falls below it, over some
    four periods (each some 20 milliseconds), within 20 s. */
bool outputCrosses (JackProbe& probe, float level, bool rising)
{
    return waitFor ([&]
    {
        const float peak = probe.peakOverPeriods (4);
        return peak >= 0.0f && (rising ? peak > level : peak < level);
    }, std::chrono::seconds (20));
}
/** Plays the keys one after the other into the program: struck means twice as loud as
    before and clearly above the quiet, and let go means far below the key's own level
    again, so that each event has passed through a block of the program, where the
    recorder takes it. */
void playKeys (JackProbe& probe, float idle, const std::multiset<int>& keys)
{
    for (const int key : keys)
    {
        SCOPED_TRACE (key);
        const float before = probe.peakOverPeriods (4);
        const float level = std::max ({ 0.02f, 8.0f * idle, 2.0f * before });
        ASSERT_TRUE (probe.sendUntilHeard ({ { 0x90, (juce::uint8) key, 100 } }, [&] { return outputCrosses (probe, level, true); }))
            << "the key sounds";
        const float playing = probe.peakOverPeriods (20);
        ASSERT_TRUE (probe.sendUntilHeard ({ { 0x80, (juce::uint8) key, 0 } }, [&] { return outputCrosses (probe, 0.25f * playing, false); }))
            << "the key is let go";
    }
}

/** The keys struck in each MIDI file of the takes folder. */
std::vector<std::multiset<int>> takesIn (const ProgramHome& home)
{
    std::vector<std::multiset<int>> takes;
    for (const auto& file : home.sharedSettingsFolder().getChildFile ("Takes").findChildFiles (juce::File::findFiles, false, "*.mid"))
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        std::multiset<int> keys;
        if (in.openedOk() && midi.readFrom (in))
            for (int t = 0; t < midi.getNumTracks(); ++t)
                for (const auto* e : *midi.getTrack (t))
                    if (e->message.isNoteOn())
                        keys.insert (e->message.getNoteNumber());
        takes.push_back (keys);
    }
    return takes;
}

/** Whether the journal of the take being recorded comes to hold this many note-offs:
    what the program has written of the take (it writes some ten times a second), waited
    for within the clock's bound. */
bool journalHolds (const ProgramHome& home, int noteOffs)
{
    return waitFor ([&]
    {
        for (const auto& file : home.sharedSettingsFolder().getChildFile ("Takes").findChildFiles (juce::File::findFiles, false, "*.journal"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            if (const auto take = TakeJournal::read (bytes))
            {
                int offs = 0;
                for (const auto* e : *take)
                    offs += e->message.isNoteOff() ? 1 : 0;
                if (offs >= noteOffs)
                    return true;
            }
        }
        return false;
    });
}
} // namespace

TEST (StandaloneTake, ATakeNeverSavedComesBackAfterEachWayOfQuitting)
{
    struct Case
    {
        const char* name;
        int signal;   // 0: the window's close button
    };
    const Case cases[] = { { "close-button", 0 }, { "terminate", SIGTERM }, { "interrupt", SIGINT } };

    // Long periods: the framework's collector of the program's MIDI input drops what
    // waited longer than 32 blocks, which a loaded machine can make a short period do.
    JackServer server (48000, 1024);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    const std::multiset<int> chord { 60, 64, 67 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramHome home;
        switchRecorderOnInSettings (home);
        const auto file = home.sharedSettingsFolder().getChildFile ("ZW6-II.settings");

        // First run: three keys played into the program, then the program quits.
        {
            StandaloneRun run (home.folder, display.getName(), server.getName());
            ASSERT_TRUE (run.start());
            const auto window = run.waitForWindow();
            ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

            JackProbe probe (server.getName());
            ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();
            ASSERT_TRUE (connectProbe (probe)) << "the program's ports, connected within 20 s; on the server:\n" << ProgramRunner::run ({ "jack_lsp" }, run.environment()) << run.getOutput();
            const float idle = probe.peakOverPeriods (40);
            ASSERT_GE (idle, 0.0f) << "the server runs its periods";

            ASSERT_NO_FATAL_FAILURE (playKeys (probe, idle, chord));
            run.screenshot (window.id, juce::String ("take-played-") + c.name);

            if (c.signal == 0)
                ASSERT_TRUE (clickCloseButton (run, window));
            else
                run.signal (c.signal);
            auto status = run.waitForExit();
            if (status == -1 && c.signal == 0)
            {
                // A loaded virtual display now and then loses a click; the picture shows
                // where the pointer was. One more click is allowed.
                run.screenshot (window.id, "take-close-button-click-lost");
                clickCloseButton (run, window);
                status = run.waitForExit();
            }
            EXPECT_EQ (status, 0) << run.getOutput();
        }

        ASSERT_TRUE (file.existsAsFile());
        const auto kept = takeIn (openSettings (file)->getValue ("filterState"));
        EXPECT_EQ (kept.on, chord) << "the take is kept with the program's state";
        EXPECT_EQ (kept.off, chord);

        // Second run: the take comes back, still not saved, and quitting keeps it again.
        {
            StandaloneRun run (home.folder, display.getName(), server.getName());
            ASSERT_TRUE (run.start());
            ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
            run.signal (SIGTERM);
            EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
        }

        const auto again = takeIn (openSettings (file)->getValue ("filterState"));
        EXPECT_EQ (again.on, chord) << "the take came back and was kept again";
        EXPECT_EQ (again.off, chord);
    }
}

TEST (StandaloneTake, NothingPlayedIsLostByARestartOrAKilledProgram)
{
    // Restart, then play: the take that came back with the state goes into the takes
    // folder once the recorder, remembered on, records a new one. Killed while
    // recording: the next start keeps the take the journal holds in the takes folder.
    struct Case
    {
        const char* name;
        int signal;
    };
    const Case cases[] = { { "restart then play", SIGTERM }, { "killed", SIGKILL } };

    JackServer server (48000, 1024);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    const std::multiset<int> first { 62, 65, 69 }, second { 72, 76 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProgramHome home;
        switchRecorderOnInSettings (home);

        // One run of the program: the keys played into it, then it ends by the signal.
        const auto playARun = [&] (const std::multiset<int>& keys, int signal)
        {
            StandaloneRun run (home.folder, display.getName(), server.getName());
            ASSERT_TRUE (run.start());
            ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
            JackProbe probe (server.getName());
            ASSERT_TRUE (probe.isActive());
            ASSERT_TRUE (connectProbe (probe)) << run.getOutput();
            const float idle = probe.peakOverPeriods (40);
            ASSERT_NO_FATAL_FAILURE (playKeys (probe, idle, keys));
            if (signal == SIGKILL)
            {
                ASSERT_TRUE (journalHolds (home, (int) keys.size())) << "the journal holds the take before the kill";
            }
            run.signal (signal);
            EXPECT_EQ (run.waitForExit(), signal == SIGKILL ? 128 + SIGKILL : 0) << run.getOutput();
        };

        ASSERT_NO_FATAL_FAILURE (playARun (first, c.signal));
        // Second run: a new take is played.
        ASSERT_NO_FATAL_FAILURE (playARun (second, SIGTERM));

        EXPECT_EQ (takesIn (home), (std::vector<std::multiset<int>> { first })) << "the first take, whole, in the takes folder";
        const auto latest = takeIn (openSettings (home.sharedSettingsFolder().getChildFile ("ZW6-II.settings"))->getValue ("filterState"));
        EXPECT_EQ (latest.on, second) << "the new take is the project's";
        EXPECT_TRUE (home.sharedSettingsFolder().getChildFile ("Takes").findChildFiles (juce::File::findFiles, false, "*.journal").isEmpty())
            << "no journal is left after a clean end";
    }
}

TEST (StandaloneTake, AVisitOfTheRecorderPageLosesNothingToAKill)
{
    // Recorder on, keys played, the recorder page opened (its audition pauses recording)
    // and closed, keys played on: the journal holds them all, and a program killed then
    // gives all of them back at the next start.
    JackServer server (48000, 1024);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    const std::multiset<int> first { 60, 64, 67 }, second { 72, 76 };
    ProgramHome home;
    switchRecorderOnInSettings (home);
    SurfaceMap map;
    auto* pageButton = map.control ("panel_main", "btn_AuditionView");
    auto* closeButton = map.control ("panel_audition", "btn_Audition_close");
    ASSERT_NE (pageButton, nullptr);
    ASSERT_NE (closeButton, nullptr);

    {
        StandaloneRun run (home.folder, display.getName(), server.getName());
        ASSERT_TRUE (run.start());
        const auto window = run.waitForWindow();
        ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();
        ASSERT_TRUE (map.programShows (run, window, *pageButton)) << run.getOutput();
        JackProbe probe (server.getName());
        ASSERT_TRUE (probe.isActive());
        ASSERT_TRUE (connectProbe (probe)) << run.getOutput();
        const float idle = probe.peakOverPeriods (40);
        ASSERT_NO_FATAL_FAILURE (playKeys (probe, idle, first));
        ASSERT_TRUE (journalHolds (home, 3));

        ASSERT_TRUE (map.click (run, window, *pageButton));
        map.press ("btn_AuditionView");
        ASSERT_TRUE (map.programShows (run, window, *closeButton)) << "the recorder page";
        run.screenshot (window.id, "take-recorder-page-auditions");
        ASSERT_TRUE (map.click (run, window, *closeButton));
        map.press ("btn_Audition_close");
        ASSERT_TRUE (map.programShows (run, window, *pageButton)) << "back on the main page";

        ASSERT_TRUE (outputCrosses (probe, std::max (0.01f, 2.0f * idle), false)) << "the audition's sound has ended";
        ASSERT_NO_FATAL_FAILURE (playKeys (probe, probe.peakOverPeriods (40), second));
        EXPECT_TRUE (journalHolds (home, 5)) << "what was played after the visit is in the journal";
        run.signal (SIGKILL);
        EXPECT_EQ (run.waitForExit(), 128 + SIGKILL);
    }

    // The next start keeps the killed program's take in the takes folder.
    {
        StandaloneRun run (home.folder, display.getName(), server.getName());
        ASSERT_TRUE (run.start());
        ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
        run.signal (SIGTERM);
        EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
    }
    std::multiset<int> all (first);
    all.insert (second.begin(), second.end());
    EXPECT_EQ (takesIn (home), (std::vector<std::multiset<int>> { all })) << "the whole take, in one file";
}

TEST (StandaloneTake, ATakeThatCannotBeJournaledIsToldAtOnceAndAgainAfterAKill)
{
    // A file of the user's where the takes folder goes: the program records, with no
    // journal, and says so as the first key is played; killed, it leaves a word for
    // the next start.
    JackServer server (48000, 1024);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;
    switchRecorderOnInSettings (home);
    const auto takes = home.sharedSettingsFolder().getChildFile ("Takes");
    ASSERT_TRUE (takes.replaceWithText ("a file of the user's"));

    {
        StandaloneRun run (home.folder, display.getName(), server.getName());
        ASSERT_TRUE (run.start());
        ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
        JackProbe probe (server.getName());
        ASSERT_TRUE (probe.isActive());
        ASSERT_TRUE (connectProbe (probe)) << run.getOutput();
        ASSERT_NO_FATAL_FAILURE (playKeys (probe, probe.peakOverPeriods (40), { 62 }));
        EXPECT_TRUE (waitFor ([&run] { return run.getOutput().contains ("has no journal"); })) << run.getOutput();
        run.signal (SIGKILL);
        EXPECT_EQ (run.waitForExit(), 128 + SIGKILL);
    }
    {
        StandaloneRun run (home.folder, display.getName(), server.getName());
        ASSERT_TRUE (run.start());
        ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();
        EXPECT_TRUE (waitFor ([&run] { return run.getOutput().contains ("ended without warning while it was recorded"); }))
            << run.getOutput();
        run.signal (SIGTERM);
        EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
    }
    EXPECT_EQ (takes.loadFileAsString(), "a file of the user's");
}
