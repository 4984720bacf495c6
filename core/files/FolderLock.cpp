#include "core/files/FolderLock.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace UserFiles
{
namespace
{
using Clock = std::chrono::steady_clock;

/** The holders of folder locks in this process, served in the order they came. The
    folder's own lock is polled, and a thread that let it go and came straight back for
    it (an instance saving again) took it before the others woke from their pause: on a
    loaded machine one waited past its bound, went on alone and wrote over another's
    values. In turn, a wait is as long as the writes queued before it. One queue for
    every folder: a holder keeps it only for one read and write of a small file. */
class Turns
{
public:
    static Turns& get()
    {
        static Turns turns;
        return turns;
    }

    /** Waits for the caller's turn until `deadline`; false, and out of the queue, when it
        did not come by then. A thread that holds the turn already (a save that leads to
        another) is not made to wait for itself. */
    bool waitForTurn (Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (holding && holder == std::this_thread::get_id())
            return false;

        const auto ticket = nextTicket++;
        if (turnCame.wait_until (lock, deadline, [&] { return serving == ticket; }))
        {
            holding = true;
            holder = std::this_thread::get_id();
            return true;
        }

        abandoned.insert (ticket);
        return false;
    }

    void endTurn()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holding = false;
            ++serving;
            while (abandoned.erase (serving) > 0)
                ++serving;
        }
        turnCame.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable turnCame;
    std::uint64_t nextTicket = 0, serving = 0;
    std::set<std::uint64_t> abandoned;
    bool holding = false;
    std::thread::id holder;
};

bool sameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

juce::File FolderLock::lockFileOf (const juce::File& folder)
{
    return folder.getChildFile (lockFileName);
}

FolderLock::FolderLock (const juce::File& folder, int mostWaitMs, int mostTurnWaitMs)
{
    // First this process's turn, then the folder against other processes.
    const auto turnDeadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, mostTurnWaitMs));
    inTurn = Turns::get().waitForTurn (turnDeadline);
    if (! inTurn)
    {
        state = State::busy;
        return;
    }

    lockAgainstOtherProcesses (folder, mostWaitMs);

    if (state != State::held)
    {
        Turns::get().endTurn();
        inTurn = false;
    }
}

void FolderLock::lockAgainstOtherProcesses (const juce::File& folder, int mostWaitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, mostWaitMs));
    lockFile = lockFileOf (folder);
    const auto* path = lockFile.getFullPathName().toRawUTF8();

    const auto unavailable = [this, path] (int error)
    {
        problem = error;
        state = State::unavailable;
        refusesWrites = ::access (lockFile.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) != 0;
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;

        // A file made here for a lock that cannot be had (a file system without locks)
        // is not left behind: nobody can hold a lock on it either.
        if (created)
            ::unlink (path);
        created = false;
    };

    // A holder that lets go removes the file: one who opened it before that holds a lock
    // on a file no longer in the folder, and opens the new one. Each round follows a
    // holder's whole hold, so a few are plenty.
    for (int round = 0; round < 100; ++round)
    {
        // Never through a link, never a device or a FIFO: a regular file, or nothing.
        constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        descriptor = ::open (path, flags | O_CREAT | O_EXCL, 0644);
        created = descriptor >= 0;
        if (descriptor < 0 && errno == EEXIST)
            descriptor = ::open (path, flags);
        if (descriptor < 0)
            return unavailable (errno);

        struct stat opened {};
        if (::fstat (descriptor, &opened) != 0)
            return unavailable (errno);
        if (! S_ISREG (opened.st_mode))
            return unavailable (EINVAL);

        for (;;)
        {
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
                break;

            const auto error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK)
                return unavailable (error);

            if (Clock::now() >= deadline)
            {
                ::close (descriptor);
                descriptor = -1;
                created = false;
                state = State::busy;
                return;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        struct stat named {};
        if (::lstat (path, &named) == 0 && sameFile (named, opened))
        {
            state = State::held;
            return;
        }

        ::close (descriptor);
        descriptor = -1;
        created = false;
    }

    state = State::busy;
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
    {
        // Removed while still held: whoever opens the name next makes a new file, and
        // whoever waits on this one finds it gone once it has it.
        if (state == State::held)
            ::unlink (lockFile.getFullPathName().toRawUTF8());

        ::close (descriptor);
    }

    if (inTurn)
        Turns::get().endTurn();
}

juce::String FolderLock::describe() const
{
    switch (state)
    {
        case State::held:
            return {};
        case State::busy:
            return "is locked by another program (an organ sharing it, maybe one that is stopped or hangs)";
        case State::unavailable:
            return "cannot be locked (" + lockFile.getFullPathName() + ": " + juce::String (std::strerror (problem)) + ")";
    }
    return {};
}
} // namespace UserFiles
