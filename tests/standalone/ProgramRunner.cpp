#include "standalone/ProgramRunner.h"
#include "support/TestOutput.h"
#include "support/WaitFor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProgramRunner
{
namespace
{
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

pid_t spawnWithActions (std::vector<std::string> args, const Environment& changes, posix_spawn_file_actions_t* actions)
{
    auto env = makeEnvironment (changes);
    auto argv = pointersTo (args);
    auto envp = pointersTo (env);

    pid_t pid = -1;
    if (posix_spawnp (&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

/** The full path of a program found on PATH, as posix_spawnp finds it; empty when none. */
std::string programOnPath (const std::string& name)
{
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", ""))
        if (const auto file = juce::File (folder).getChildFile (name); file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
            return file.getFullPathName().toStdString();
    return {};
}

juce::String uniqueName (const char* prefix)
{
    static std::atomic<int> counter { 0 };
    return juce::String (prefix) + juce::String ((int) getpid()) + "-" + juce::String (++counter);
}
} // namespace

std::vector<std::string> makeEnvironment (const Environment& changes)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto eq = entry.find ('=');
        if (eq != std::string::npos)
            all[entry.substr (0, eq)] = entry.substr (eq + 1);
    }

    for (const auto& [key, value] : changes)
    {
        if (value.empty())
            all.erase (key);
        else
            all[key] = value;
    }

    std::vector<std::string> result;
    for (const auto& [key, value] : all)
        result.push_back (key + "=" + value);
    return result;
}

pid_t spawn (const std::vector<std::string>& args, const Environment& changes, const juce::File& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto path = logFile.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    const auto pid = spawnWithActions (args, changes, &actions);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

pid_t spawnEndingWithThisProcess (std::vector<std::string> args, const Environment& changes, const juce::File& logFile)
{
    // Everything the child needs is made before the fork: between fork and exec the
    // child of a process with other threads may only make calls that cannot wait on a
    // lock another thread held at the fork (no allocation, no PATH search).
    const auto program = programOnPath (args.front());
    if (program.empty())
        return -1;
    auto env = makeEnvironment (changes);
    auto argv = pointersTo (args);
    auto envp = pointersTo (env);
    const auto path = logFile.getFullPathName().toStdString();
    const auto parent = getpid();

    const auto pid = fork();
    if (pid == 0)
    {
        // Ends when the test program ends, however it ends (killed by a time-out too).
        // The signal comes when the forking thread ends: the tests make servers on the
        // thread that runs them, which lasts as long as the program. Killed outright: a
        // JACK server told to stop after its clients died with the program has been
        // seen to hang in its shutdown. (The place it held in JACK's registry is given
        // back by the next test that finds the registry full.)
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit (127);
        const int log = open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log < 0 || dup2 (log, 1) < 0 || dup2 (log, 2) < 0)
            _exit (127);
        execve (program.c_str(), argv.data(), envp.data());
        _exit (127);
    }
    return pid;
}

juce::String run (const std::vector<std::string>& args, const Environment& changes, int* exitCode)
{
    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto pid = spawnWithActions (args, changes, &actions);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    // Read until the command closes its output, within a bound far beyond any normal
    // run: a command stuck on a display or a server that stopped answering is ended and
    // named, rather than holding the test until its own time-out.
    juce::MemoryOutputStream output;
    char buffer[4096];
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
    bool stuck = false;
    while (pid > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        pollfd readable { fds[0], POLLIN, 0 };
        const auto ready = now < giveUpAt ? poll (&readable, 1, (int) (giveUpAt - now)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            stuck = true;
            break;
        }
        const auto n = ready > 0 ? read (fds[0], buffer, sizeof (buffer)) : -1;
        if (n <= 0)
            break;
        output.write (buffer, (size_t) n);
    }
    close (fds[0]);

    if (stuck)
    {
        kill (pid, SIGKILL);
        std::cerr << "\"" << args.front() << "\" did not end within 60 s and was stopped\n";
    }
    const int status = pid > 0 ? waitForExit (pid, 20000) : -1;
    if (exitCode != nullptr)
        *exitCode = status;
    return output.toString();
}

int waitForExit (pid_t pid, int timeoutMs, bool killOnTimeOut)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        int status = 0;
        const auto result = waitpid (pid, &status, WNOHANG);
        if (result == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (result < 0)
            return -1;
        if (juce::Time::getMillisecondCounter() > end)
        {
            if (! killOnTimeOut)
                return -1;
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return -1;
        }
        juce::Thread::sleep (20);
    }
}

//==============================================================================
VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid = spawnWithActions ({ "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset" }, {}, &actions);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    // Xvfb writes its display number to the descriptor once it accepts clients: within
    // a bound far beyond any normal start, since on a machine busy with other work its
    // start has taken over ten seconds.
    juce::String number;
    pollfd p { fds[0], POLLIN, 0 };
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (pid <= 0 || now >= giveUpAt)
            break;
        const auto ready = poll (&p, 1, (int) (giveUpAt - now));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c = 0;
        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number << juce::String::charToString ((juce::juce_wchar) (juce::uint8) c);
    }
    close (fds[0]);

    if (number.containsOnly ("0123456789") && number.isNotEmpty())
        name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitForExit (pid, 5000);
    }
}

//==============================================================================
namespace
{
constexpr const char* testServerPrefix = "zw6test-";

/** Starts a server and waits until its ports are listed; its process ID, or -1 when it
    ended first (its log then says why) or was not up in 30 s. */
pid_t startJackd (int sampleRate, int periodSize, const juce::String& name, const juce::File& log)
{
    // A generous client time-out: on a loaded test machine a client that misses one
    // period must not be thrown out of the graph.
    auto pid = spawnEndingWithThisProcess ({ "jackd", "--no-realtime", "--timeout", "10000", "-n", name.toStdString(), "-d", "dummy",
                                             "-r", std::to_string (sampleRate), "-p", std::to_string (periodSize) },
                                           { { "JACK_NO_START_SERVER", "1" } }, log);

    // Up once its own ports are listed, within a bound far beyond any normal start;
    // given up at once when it ends first (its name taken, no place in the registry).
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;
    while (pid > 0 && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        int status = 0;
        const auto ports = run ({ "jack_lsp" }, { { "JACK_DEFAULT_SERVER", name.toStdString() }, { "JACK_NO_START_SERVER", "1" } }, &status);
        if (status == 0 && ports.contains ("system:playback_1"))
            return pid;
        if (waitForExit (pid, 100, false) >= 0)
            return -1;
    }

    if (pid > 0)
        waitForExit (pid, 0);
    return -1;
}

/** JACK keeps its servers in a registry of eight places shared by the whole machine, and
    gives back the place of a server that died without stopping (its test was killed, or
    the machine stopped the tests) only when a server of the same name starts again. This
    starts and stops a server under the name of each test server whose test process is
    gone, which frees its place (and its files) for good. */
void reclaimPlacesOfDeadTestServers()
{
    const auto suffix = "_" + juce::String ((int) getuid()) + "_0";
    for (const auto& entry : juce::File ("/dev/shm").findChildFiles (juce::File::findFilesAndDirectories, false,
                                                                     "jack_" + juce::String (testServerPrefix) + "*" + suffix + "*"))
    {
        const auto name = entry.getFileName().fromFirstOccurrenceOf ("jack_", false, false).upToLastOccurrenceOf (suffix, false, false);
        const auto testPid = name.fromFirstOccurrenceOf (testServerPrefix, false, false).upToFirstOccurrenceOf ("-", false, false).getIntValue();
        if (testPid <= 0 || kill (testPid, 0) == 0 || errno != ESRCH)
            continue;

        const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-reclaim.log");
        if (const auto pid = startJackd (48000, 256, name, log); pid > 0)
        {
            kill (pid, SIGTERM);
            waitForExit (pid, 10000);
        }
        log.deleteFile();
    }
}
} // namespace

JackServer::JackServer (int sampleRate, int periodSize)
    : JackServer (sampleRate, periodSize, uniqueName (testServerPrefix))
{
}

JackServer::JackServer (int sampleRate, int periodSize, const juce::String& serverName)
    : name (serverName),
      log (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-jackd.log"))
{
    pid = startJackd (sampleRate, periodSize, name, log);

    // Places in the registry that servers of killed test runs never gave back. One test
    // at a time gives them back: the others wait for it and find places free.
    if (pid < 0 && log.loadFileAsString().contains ("Too many servers already active"))
    {
        // In the machine's own temporary folder: the registry is the machine's, and so
        // is the turn (each test program has a temporary folder of its own).
        const auto lockPath = juce::File ("/tmp").getChildFile (juce::String (testServerPrefix) + "reclaim-" + juce::String ((int) getuid()) + ".lock");
        const int lock = open (lockPath.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0)
            flock (lock, LOCK_EX);

        pid = startJackd (sampleRate, periodSize, name, log);
        if (pid < 0 && log.loadFileAsString().contains ("Too many servers already active"))
        {
            reclaimPlacesOfDeadTestServers();
            pid = startJackd (sampleRate, periodSize, name, log);
        }

        if (lock >= 0)
            close (lock);
    }

    running = pid > 0;
}

JackServer::~JackServer()
{
    stop (SIGTERM);
    log.deleteFile();
}

void JackServer::stop (int signalNumber)
{
    if (pid > 0)
    {
        kill (pid, signalNumber);
        waitForExit (pid, 10000);
        pid = -1;
    }
    running = false;
}

//==============================================================================
StandaloneRun::StandaloneRun (const juce::File& homeIn, const juce::String& displayIn, const juce::String& jackServerIn)
    : home (homeIn), display (displayIn), jackServer (jackServerIn),
      log (homeIn.getChildFile ("program-output.log"))
{
}

StandaloneRun::~StandaloneRun()
{
    if (pid > 0)
    {
        kill (pid, SIGKILL);
        ProgramRunner::waitForExit (pid, 5000);
    }
}

Environment StandaloneRun::environment() const
{
    return { { "HOME", home.getFullPathName().toStdString() },
             { "DISPLAY", display.toStdString() },
             { "JACK_DEFAULT_SERVER", jackServer.toStdString() },
             { "JACK_NO_START_SERVER", "1" },
             { "XDG_CONFIG_HOME", "" }, { "XDG_DATA_HOME", "" }, { "XDG_CACHE_HOME", "" },
             { "ZW6_TEST_HOME", "" } };
}

bool StandaloneRun::start()
{
    pid = spawn ({ standaloneProgram().getFullPathName().toStdString() }, environment(), log);
    return pid > 0;
}

WindowGeometry StandaloneRun::waitForWindow (int timeoutMs)
{
    WindowGeometry found;
    waitFor ([&]
    {
        const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string (pid), "--name", "^ZW6-II$" },
                                                            environment()).trim());
        if (ids.size() != 1 || ids[0].isEmpty())
            return false;
        found = getGeometry (ids[0]);
        return ! found.bounds.isEmpty();
    }, std::chrono::milliseconds (timeoutMs), std::chrono::milliseconds (100));
    return found.bounds.isEmpty() ? WindowGeometry() : found;
}

WindowGeometry StandaloneRun::getGeometry (const juce::String& windowId)
{
    const auto info = run ({ "xwininfo", "-id", windowId.toStdString() }, environment());
    auto field = [&info] (const char* label)
    {
        return info.fromFirstOccurrenceOf (label, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getIntValue();
    };
    return { windowId, { field ("Absolute upper-left X:"), field ("Absolute upper-left Y:"), field ("Width:"), field ("Height:") } };
}

bool StandaloneRun::click (const juce::String& windowId, int x, int y)
{
    int status = -1;
    run ({ "xdotool", "mousemove", "--window", windowId.toStdString(), std::to_string (x), std::to_string (y),
           "sleep", "0.3", "mousedown", "1", "sleep", "0.1", "mouseup", "1" }, environment(), &status);
    return status == 0;
}

bool StandaloneRun::pressKeys (const juce::StringArray& keys)
{
    std::vector<std::string> args { "xdotool", "key", "--delay", "50" };
    for (const auto& key : keys)
        args.push_back (key.toStdString());
    int status = -1;
    run (args, environment(), &status);
    return status == 0;
}

bool StandaloneRun::typeText (const juce::String& text)
{
    int status = -1;
    run ({ "xdotool", "type", "--delay", "30", "--", text.toStdString() }, environment(), &status);
    return status == 0;
}

juce::String StandaloneRun::clipboardText()
{
    return run ({ "xclip", "-o", "-selection", "clipboard" }, environment());
}

juce::File StandaloneRun::screenshot (const juce::String& windowId, const juce::String& name)
{
    auto file = TestOutput::file ("standalone", name + ".png");
    // Taken again until the display gives a picture, within a bound; a window that is
    // gone gives none, and the caller's check of the picture says so.
    waitFor ([&]
    {
        int status = -1;
        run ({ "import", "-window", windowId.toStdString(), file.getFullPathName().toStdString() }, environment(), &status);
        return status == 0 && file.getSize() > 0;
    }, std::chrono::seconds (10), std::chrono::milliseconds (200));
    return file;
}

void StandaloneRun::signal (int signalNumber)
{
    if (pid > 0)
        kill (pid, signalNumber);
}

void StandaloneRun::signalMainThread (int signalNumber)
{
    if (pid > 0)
        syscall (SYS_tgkill, pid, pid, signalNumber);
}

int StandaloneRun::waitForExit (int timeoutMs)
{
    const auto status = ProgramRunner::waitForExit (pid, timeoutMs, false);
    if (status != -1)
        pid = -1;
    return status;
}

juce::String StandaloneRun::getOutput() const
{
    return log.loadFileAsString();
}

juce::File standaloneProgram()
{
    return juce::File (ZW6_STANDALONE_PROGRAM);
}
} // namespace ProgramRunner
