// The plug-in's editor in a plain Xlib host of our own (Lv2Editor.h), each check in a
// process of its own with a display of its own that no program used before.
//
// A host's UI thread is the plug-in's message thread while an editor is open (it drives
// the editor by its idle calls), and a host may make and free instances on worker threads
// meanwhile, its UI thread waiting for the worker (a session closed on a worker, a
// scanner): nothing of the plug-in's make or free may wait for that UI thread. And a
// request of the editor that the display refuses never ends the host: it is told.

#include "host/lv2/Lv2Direct.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/lv2/Lv2Editor.h"

namespace
{
/** The threads of this process by their IDs. */
std::set<std::string> liveThreads()
{
    std::set<std::string> ids;
    for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.insert (entry.getFileName().toStdString());
    return ids;
}

/** Waits, up to a bound far beyond any normal end, until no thread is left of those that
    were not alive in `before`; whether none is left. */
bool threadsEndBackTo (const std::set<std::string>& before)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    for (;;)
    {
        bool extra = false;
        for (const auto& id : liveThreads())
            extra = extra || before.count (id) == 0;
        if (! extra)
            return true;
        if (std::chrono::steady_clock::now() > giveUpAt)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

/** A few idle calls of the host's UI thread, reading its own connection between them. */
void idleAWhile (Lv2Direct::Editor& editor, Lv2Direct::HostWindow& host, int calls)
{
    for (int i = 0; i < calls; ++i)
    {
        editor.idle();
        host.pump();
    }
}

enum class WorkerDoes { freeOnly, makePlayAndFree };

/** The host's UI thread (this one) opens an editor and drives it, then waits for a worker
    that frees an instance (made on this thread before), or makes, plays and frees one,
    without an idle call meanwhile. 0 when all went well; otherwise what failed. */
int freeOnWorkerWhileUiThreadWaits (const std::string& displayName, WorkerDoes what)
{
    const auto threadsBefore = liveThreads();

    auto host = std::make_unique<Lv2Direct::HostWindow> (displayName);
    if (! host->isOpen())
        return 10;

    auto withEditor = std::make_unique<Lv2Direct::Instance> (Lv2Direct::Setup { 48000.0, 256 });
    if (! withEditor->isValid())
        return 11;
    withEditor->activate();
    withEditor->run (256);

    auto editor = std::make_unique<Lv2Direct::Editor> (*withEditor, *host);
    if (! editor->isOpen())
        return 12;
    idleAWhile (*editor, *host, 20);

    std::unique_ptr<Lv2Direct::Instance> other;
    if (what == WorkerDoes::freeOnly)
    {
        other = std::make_unique<Lv2Direct::Instance> (Lv2Direct::Setup { 48000.0, 256 });
        if (! other->isValid())
            return 13;
        other->activate();
        other->noteOn (0, 1, 64);
        other->run (256);
        idleAWhile (*editor, *host, 5);
    }

    struct Handshake
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false, made = true;
    };
    auto handshake = std::make_shared<Handshake>();
    auto* otherInstance = other.release();
    std::thread worker ([handshake, otherInstance, what]
    {
        if (what == WorkerDoes::freeOnly)
        {
            otherInstance->deactivate();
            delete otherInstance;
        }
        else
        {
            Lv2Direct::Instance instance ({ 48000.0, 256 });
            handshake->made = instance.isValid();
            if (handshake->made)
            {
                instance.activate();
                instance.noteOn (0, 1, 60);
                instance.run (256);
                instance.deactivate();
            }
        }
        const std::lock_guard<std::mutex> guard (handshake->lock);
        handshake->done = true;
        handshake->ended.notify_all();
    });

    // The host's UI thread waits for its worker, as a host closing a session does: no
    // idle call until the worker is done. A bound far beyond the work's seconds.
    {
        std::unique_lock<std::mutex> guard (handshake->lock);
        if (! handshake->ended.wait_for (guard, std::chrono::seconds (120), [&] { return handshake->done; }))
        {
            // The worker waits for this thread for ever, in the plug-in: nothing of it can
            // be freed now. The process ends with what it holds.
            worker.detach();
            editor.release();
            withEditor.release();
            host.release();
            return 20;
        }
    }
    worker.join();
    if (! handshake->made)
        return 21;

    // What the free handed to the message thread happens at the next idle calls.
    idleAWhile (*editor, *host, 20);
    editor.reset();
    withEditor.reset();
    host.reset();

    // Nothing of the plug-in is left running behind the instances: what the free handed
    // over has been freed, and the framework has ended.
    return threadsEndBackTo (threadsBefore) ? 0 : 30;
}

/** An Xvfb server of the check's own, which no program used before. It ends with the
    process that started it, however that ends (Xlib's own error handler ends it at once),
    and holds none of its descriptors, so that the test program is told of its end. */
class FreshDisplay
{
public:
    FreshDisplay()
    {
        int fds[2];
        if (pipe2 (fds, O_CLOEXEC) != 0)
            return;
        const auto parent = getpid();
        const char* argv[] = { "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr };
        pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent || dup2 (fds[1], 3) < 0)
                _exit (127);
            for (int fd = 4; fd < 1024; ++fd)
                close (fd);
            const int null = open ("/dev/null", O_WRONLY);
            dup2 (null, 1);
            dup2 (null, 2);
            execvp ("Xvfb", const_cast<char* const*> (argv));
            _exit (127);
        }
        close (fds[1]);

        // Xvfb writes its display number once it takes clients: within a bound far beyond
        // its start on a busy machine.
        pollfd p { fds[0], POLLIN, 0 };
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (pid > 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUpAt - std::chrono::steady_clock::now()).count();
            if (left <= 0 || poll (&p, 1, (int) left) <= 0)
                break;
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (fds[0]);
    }

    ~FreshDisplay()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    bool isRunning() const { return ! number.empty() && number.find_first_not_of ("0123456789") == std::string::npos; }
    std::string getName() const { return ":" + number; }

private:
    pid_t pid = -1;
    std::string number;
};

/** Runs `check` with DISPLAY naming a fresh display of its own. */
template <typename Check>
int onAFreshDisplay (Check&& check)
{
    FreshDisplay display;
    if (! display.isRunning())
        return 2;
    setenv ("DISPLAY", display.getName().c_str(), 1);
    return check (display.getName());
}
} // namespace

TEST (Lv2EditorLifetime, InstanceFreedOnAWorkerWhileTheUiThreadWaitsForItWithAnEditorOpen)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Each in a process of its own: a hung worker cannot be stopped. The codes say what
    // failed: 20 the worker hung, 30 a thread of the plug-in outlived every instance.
    for (const auto what : { WorkerDoes::freeOnly, WorkerDoes::makePlayAndFree })
    {
        SCOPED_TRACE (what == WorkerDoes::freeOnly ? "the worker frees an instance" : "the worker makes, plays and frees an instance");
        EXPECT_EXIT (std::_Exit (onAFreshDisplay ([what] (const std::string& name) { return freeOnWorkerWhileUiThreadWaits (name, what); })),
                     testing::ExitedWithCode (0), "");
    }
}

namespace
{
/** Opens the editor on a display no program used before, drives it until the organ told
    the host's log of a request the display refused, and closes it: 0 when the host
    lived through it and was told; otherwise what failed. */
int openEditorOnFreshDisplay (const std::string& displayName)
{
    Lv2Direct::HostWindow host (displayName);
    if (! host.isOpen())
        return 10;

    Lv2Direct::Setup setup { 48000.0, 256 };
    setup.offerLog = true;
    Lv2Direct::Instance instance (setup);
    if (! instance.isValid())
        return 11;
    instance.activate();
    instance.takeLogLines();

    bool told = false;
    {
        Lv2Direct::Editor editor (instance, host);
        if (! editor.isOpen())
            return 12;

        // The display's answers arrive as the editor reads its connection, at its idle
        // calls: within a bound far beyond their milliseconds.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! told && std::chrono::steady_clock::now() < giveUpAt)
        {
            idleAWhile (editor, host, 1);
            for (const auto& line : instance.takeLogLines())
                told = told || line.text.find ("The display refused a request of the editor") != std::string::npos;
            if (! told)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        idleAWhile (editor, host, 5);
    }
    instance.deactivate();
    return told ? 0 : 40;
}
} // namespace

TEST (Lv2EditorXErrors, ARequestTheDisplayRefusesEndsNoPlainXlibHostAndIsTold)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // On a display no program used before, the window manager's atoms do not exist yet,
    // and the editor's window asks for them. Xlib's own handler ends the host with exit
    // code 1; 40 means the host lived but was not told.
    EXPECT_EXIT (std::_Exit (onAFreshDisplay (openEditorOnFreshDisplay)), testing::ExitedWithCode (0), "");
}
