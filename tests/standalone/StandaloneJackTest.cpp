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
    JackServer server (48000, 256);
    ASSERT_TRUE (server.isRunning());
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    StandaloneRun run (home.folder, display.getName(), server.getName());
    ASSERT_TRUE (run.start());
    ASSERT_FALSE (run.waitForWindow().bounds.isEmpty()) << run.getOutput();

    JackProbe probe (server.getName());
    ASSERT_TRUE (probe.isActive()) << "JACK status " << probe.getOpenStatus();

    // The program's audio client and its MIDI port appear once its device is open.
    bool portsUp = false;
    for (int i = 0; i < 400 && ! portsUp; ++i)
    {
        portsUp = probe.hasPort ("ZW6-II:out_1") && probe.hasPort ("ZW6-II:out_2") && probe.hasPort ("ZW6-II MIDI:midi_in");
        if (! portsUp)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (portsUp) << "ports on the server:\n"
                          << ProgramRunner::run ({ "jack_lsp" }, run.environment()) << "\nprogram:\n" << run.getOutput();

    ASSERT_TRUE (probe.connect (probe.fullName ("midi_out").toRawUTF8(), "ZW6-II MIDI:midi_in"));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_1", probe.fullName ("in_1").toRawUTF8()));
    ASSERT_TRUE (probe.connect ("ZW6-II:out_2", probe.fullName ("in_2").toRawUTF8()));

    juce::Thread::sleep (500);
    probe.takePeak();
    juce::Thread::sleep (500);
    const float idle = probe.takePeak();

    ASSERT_TRUE (probe.send (0x90, 60, 100));   // middle C on the upper manual's channel
    juce::Thread::sleep (1000);
    const float playing = probe.takePeak();

    ASSERT_TRUE (probe.send (0x80, 60, 0));
    juce::Thread::sleep (1000);
    probe.takePeak();
    juce::Thread::sleep (300);
    const float released = probe.takePeak();

    EXPECT_GT (playing, 0.02f) << "idle " << idle;
    EXPECT_GT (playing, 8.0f * idle);
    EXPECT_LT (released, 0.5f * playing) << "the note did not stop";

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit(), 0) << run.getOutput();
}
