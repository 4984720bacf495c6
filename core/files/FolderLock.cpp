#include "core/files/FolderLock.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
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
        did not come by then. */
    bool waitForTurn (Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto ticket = nextTicket++;
        if (turnCame.wait_until (lock, deadline, [&] { return serving == ticket; }))
            return true;

        abandoned.insert (ticket);
        return false;
    }

    void endTurn()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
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
};
} // namespace

FolderLock::FolderLock (const juce::File& folder, int mostWaitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, mostWaitMs));

    // First this process's turn, then the folder against other processes.
    inTurn = Turns::get().waitForTurn (deadline);
    if (! inTurn)
        return;

    descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    // A holder in another process keeps it only for one read and write of a small file:
    // the wait is short, and bounded for one that never lets go.
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if (Clock::now() >= deadline)
            return;

        juce::Thread::sleep (1);
    }
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
    {
        if (held)
            ::flock (descriptor, LOCK_UN);

        ::close (descriptor);
    }

    if (inTurn)
        Turns::get().endTurn();
}
} // namespace UserFiles
