#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

/** Helpers that run the real standalone program and the real tools around it (a virtual
    display of its own, a JACK server, xdotool and xwininfo) as child processes. */
namespace ProgramRunner
{
using Environment = std::map<std::string, std::string>;

/** This process's environment with the given entries replaced (an empty value removes). */
std::vector<std::string> makeEnvironment (const Environment& changes);

/** Starts a program; returns its process ID, or -1. Its output goes to logFile. */
pid_t spawn (const std::vector<std::string>& args, const Environment& changes, const juce::File& logFile);

/** Starts a program as spawn does, which the system kills when this process
    ends, however it ends: a server left running by a killed test would go on using the
    machine. Call from the thread that runs the tests. */
pid_t spawnEndingWithThisProcess (std::vector<std::string> args, const Environment& changes, const juce::File& logFile);

/** Runs a command to its end and returns its standard output; exitCode gets its status. */
juce::String run (const std::vector<std::string>& args, const Environment& changes, int* exitCode = nullptr);

/** Waits for a child to end; its exit status (signal number + 128 when killed), or -1 on a
    time-out (the child is then killed, unless told otherwise). */
int waitForExit (pid_t pid, int timeoutMs, bool killOnTimeOut = true);

/** A private Xvfb server, so that windows, clicks and screenshots of one test never meet
    another test's windows. */
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    bool isRunning() const noexcept { return pid > 0 && name.isNotEmpty(); }
    juce::String getName() const { return name; }

private:
    pid_t pid = -1;
    juce::String name;
};

/** A JACK server with the dummy driver under a private name. */
class JackServer
{
public:
    JackServer (int sampleRate, int periodSize);
    /** A server under the name of one that has stopped, as a user starts it again. */
    JackServer (int sampleRate, int periodSize, const juce::String& serverName);
    ~JackServer();

    bool isRunning() const noexcept { return running; }
    juce::String getName() const { return name; }

    /** What the server wrote: why it did not start, when it did not. */
    juce::String getLog() const { return log.loadFileAsString(); }

    /** Sends the server the signal and waits for it to end (SIGKILL: as if it crashed). */
    void stop (int signalNumber);

private:
    pid_t pid = -1;
    juce::String name;
    juce::File log;
    bool running = false;
};

/** Where a window is on the screen, as the X server reports it. */
struct WindowGeometry
{
    juce::String id;
    juce::Rectangle<int> bounds;
};

/** One run of the standalone program with its own home folder. */
class StandaloneRun
{
public:
    StandaloneRun (const juce::File& home, const juce::String& display, const juce::String& jackServer);
    ~StandaloneRun();

    bool start();

    /** The program's main window, once it is mapped; an empty id after the time-out.
        The bound is generous: a busy machine may take most of a minute to start a
        program that shows its window in a second or two when idle. */
    WindowGeometry waitForWindow (int timeoutMs = 120000);
    WindowGeometry getGeometry (const juce::String& windowId);

    /** Moves the pointer onto the window and clicks there (window coordinates). */
    bool click (const juce::String& windowId, int x, int y);

    /** Presses and lets go of keys (names as xdotool knows them: "Return", "ctrl+a"),
        one after the other, on the keyboard: the server gives them to the window that
        has the keyboard focus. */
    bool pressKeys (const juce::StringArray& keys);

    /** Types a text on the keyboard, key by key. */
    bool typeText (const juce::String& text);

    /** The text of the display's clipboard, as the program that owns it gives it. */
    juce::String clipboardText();

    /** Writes a PNG of the window under the test output folder. */
    juce::File screenshot (const juce::String& windowId, const juce::String& name);

    void signal (int signalNumber);

    /** A signal for the program's main (message) thread alone, as a fault there raises it. */
    void signalMainThread (int signalNumber);
    /** The exit status; -1 after the time-out, when the program is still running and
        stays so until the next wait or the end of this object. */
    int waitForExit (int timeoutMs = 20000);
    juce::String getOutput() const;

    pid_t getPid() const noexcept { return pid; }
    ProgramRunner::Environment environment() const;

private:
    juce::File home;
    juce::String display, jackServer;
    juce::File log;
    pid_t pid = -1;
};

/** The program that the build made. */
juce::File standaloneProgram();
} // namespace ProgramRunner
