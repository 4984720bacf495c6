// Audio and MIDI through the standalone program's holder on a real JACK server (the dummy
// driver, under a private name): a probe client plays a note into the program's MIDI port
// and listens to its audio outputs.

#include "standalone/JackProbe.h"
#include "standalone/ProgramRunner.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace ProgramRunner;

namespace
{
struct ProgramHome
{
    ProgramHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zw6-standalone-jack-home", {}, false);
        folder.createDirectory();
    }
    ~ProgramHome() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

TEST (StandaloneProgram, AMidiNoteThroughJackComesOutOfTheProgramAsSound)
{
    // Long periods: the framework's collector of the program's MIDI input drops what
    // waited longer than 32 blocks, which a loaded machine can make a short period do.
    JackServer server (48000, 1024);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    StandaloneRun run (home.folder, display.getName(), server.getName());
    ASSERT_TRUE (run.start());
    ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();

    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();

    // The program's audio outputs and its MIDI port appear once its device is open.
    const bool portsUp = waitFor ([&probe]
    {
        return probe.hasPort ("ZW6-II:out_1") && probe.hasPort ("ZW6-II:out_2") && probe.hasPort ("ZW6-II:midi_in");
    }, std::chrono::seconds (20));
    ASSERT_TRUE (portsUp) << "the program's ports, within 20 s; ports on the server:\n"
                          << ProgramRunner::run ({ "jack_lsp" }, run.environment()) << "\nprogram:\n" << run.getOutput();

    // One client of the program's own, which the server wakes once a period: its MIDI
    // input sits beside its audio outputs, and no port of the program is elsewhere.
    juce::StringArray programPorts;
    programPorts.addLines (ProgramRunner::run ({ "jack_lsp" }, run.environment()));
    programPorts.removeEmptyStrings();
    for (const auto& port : programPorts)
    {
        if (port.startsWith ("ZW6-II"))
        {
            EXPECT_TRUE (port.startsWith ("ZW6-II:")) << "a port of another client of the program: " << port;
        }
    }

    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), "ZW6-II:midi_in"));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8()));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_2", probe.fullName ("in_2").toRawUTF8()));

    // The output is measured over counted periods of the probe (each some 21 ms), never
    // over a stretch of time: a loaded machine may run them late.
    const auto peakOver = [&probe] (int periods)
    {
        const float peak = probe.peakOverPeriods (periods);
        EXPECT_GE (peak, 0.0f) << "the server's periods stopped";
        return peak;
    };

    // Once the connections settle, the output at rest.
    peakOver (25);
    const float idle = peakOver (25);

    // The note sounds: until its output rises well above the rest (within 20 s), and
    // then its peak over the next periods. A key sent in a period the program missed is
    // gone (JACK keeps no MIDI for it); it is sent again only after the server reported
    // a late period, never after a silence with every period in time.
    float playing = 0.0f;
    ASSERT_TRUE (probe.sendUntilHeard ({ { 0x90, 60, 100 } }, [&]   // middle C on the upper manual's channel
    {
        return waitFor ([&] { playing = std::max (playing, peakOver (2)); return playing > 0.02f && playing > 8.0f * idle; },
                        std::chrono::seconds (20));
    })) << "the note did not sound: peak " << playing << ", idle " << idle << ", late periods " << probe.getXruns();
    playing = std::max (playing, peakOver (50));

    // Released, the note dies away: until a stretch of some 300 ms stays below half of
    // its peak (a held note, swept by the rotary speaker, never does), within 20 s.
    float released = playing;
    ASSERT_TRUE (probe.sendUntilHeard ({ { 0x80, 60, 0 } }, [&]
    {
        return waitFor ([&] { released = peakOver (15); return released < 0.5f * playing; }, std::chrono::seconds (20));
    })) << "the note did not stop: " << released << " after a peak of " << playing << ", late periods " << probe.getXruns();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
}
