// The real standalone program on a computer where the sound library cannot be had
// (broken, or hidden behind a file of its name that the loader finds first): it starts,
// shows its editor and quits as usual, offering no ALSA devices instead of ending.

#include "standalone/ProgramHome.h"
#include "standalone/ProgramRunner.h"
#include "support/WaitFor.h"

#include "cmake/lazy-libraries/LazyLibraries.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

using namespace ProgramRunner;

TEST (StandaloneMissingLibraries, WithoutTheSoundLibraryTheProgramStartsAndQuits)
{
    VirtualDisplay display;
    ASSERT_TRUE (display.isRunning());
    ProgramHome home;

    const auto standIn = home.folder.getChildFile ("stand-in");
    standIn.createDirectory();
    const juce::String file (LazyLibraries::fileName (LazyLibraries::Library::alsa));
    standIn.getChildFile (file).replaceWithText ({});

    // The program gets this process's environment, with the stand-in's folder first.
    const char* const keptValue = std::getenv ("LD_LIBRARY_PATH");
    const std::string kept = keptValue != nullptr ? keptValue : "";
    setenv ("LD_LIBRARY_PATH", standIn.getFullPathName().toRawUTF8(), 1);

    StandaloneRun run (home.folder, display.getName(), "zw6-no-such-jack-server");
    const bool started = run.start();

    if (keptValue != nullptr)
        setenv ("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv ("LD_LIBRARY_PATH");

    ASSERT_TRUE (started);
    const auto window = run.waitForWindow();
    ASSERT_FALSE (window.bounds.isEmpty()) << run.getOutput();

    // The program has made its devices' list (it opens the window after): the sound
    // library was asked for and refused.
    EXPECT_TRUE (waitFor ([&] { return run.getOutput().contains (file + " could not be opened"); }, std::chrono::seconds (30),
                          std::chrono::milliseconds (50))) << run.getOutput();

    run.signal (SIGTERM);
    EXPECT_EQ (run.waitForExit (20000), 0) << run.getOutput();
}
