// The folder lock that instances sharing a settings file take turns on. Its holders in
// one process polled the folder's lock, and a holder that let it go and came straight
// back (an instance saving again) took it before a waiter woke from its pause: on a
// loaded machine a waiter passed its bound, went on without the lock and wrote over
// another instance's values (seen as lost values in the shared-settings check).

#include "core/files/FolderLock.h"
#include "support/ForeignLockHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

TEST (FolderLock, AWaiterIsServedBeforeAHolderComingStraightBack)
{
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory());

    // One holder takes the lock again as soon as it lets it go, holding it a little
    // each time. The waiter comes while it holds: served in turn, it waits for that hold
    // and at most the one the holder had already queued for, where polling the folder
    // waited for dozens (the holder back before the waiter woke from its pause).
    std::atomic<bool> stop { false };
    std::atomic<int> holds { 0 };
    std::thread holder ([&]
    {
        while (! stop.load())
        {
            const UserFiles::FolderLock lock (folder);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            holds.fetch_add (1);
        }
    });
    while (holds.load() < 3)
        std::this_thread::yield();

    bool waiterHeld = false;
    int holdsWaited = 0;
    {
        const int before = holds.load();
        const UserFiles::FolderLock lock (folder);
        waiterHeld = lock.isHeld();
        holdsWaited = holds.load() - before;
    }
    stop = true;
    holder.join();
    folder.deleteRecursively();

    EXPECT_TRUE (waiterHeld);
    EXPECT_LE (holdsWaited, 2);
}

TEST (FolderLock, AWaiterThatGaveUpLeavesTheQueueMoving)
{
    // A waiter whose bound passed leaves the queue: once the holder lets go, the next
    // one is served at once, not held up by the place the other gave up.
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory());

    std::atomic<bool> release { false }, taken { false };
    std::thread holder ([&]
    {
        const UserFiles::FolderLock lock (folder);
        taken = true;
        while (! release.load())
            std::this_thread::yield();
    });
    while (! taken.load())
        std::this_thread::yield();

    bool impatientHeld = true;
    {
        const UserFiles::FolderLock impatient (folder, 20, 20);
        impatientHeld = impatient.isHeld();
    }
    release = true;
    holder.join();

    bool nextHeld = false;
    {
        const UserFiles::FolderLock next (folder, 2000);
        nextHeld = next.isHeld();
    }
    folder.deleteRecursively();

    EXPECT_FALSE (impatientHeld);
    EXPECT_TRUE (nextHeld);
}

//==============================================================================
// The lock against other processes. A holder elsewhere (another organ between its
// reading and its writing, or one stopped there) was waited for five seconds on the
// caller's thread, and the caller then went on as if it held the lock. The lock was
// taken on the folder opened for reading, which a network file system that emulates
// such locks (NFS) never grants exclusively; and no caller could tell that apart from a
// held lock.

namespace
{
/** How the test binary's flock behaves: the system's own, that of a file system
    without locks, or NFS's emulation (an exclusive lock only on a file open for
    writing). */
enum class FlockMode
{
    system,
    noLocks,
    nfs
};
std::atomic<FlockMode> flockMode { FlockMode::system };

struct ScopedFlockMode
{
    explicit ScopedFlockMode (FlockMode m) { flockMode = m; }
    ~ScopedFlockMode() { flockMode = FlockMode::system; }
};

juce::File freshFolder()
{
    auto folder = juce::File::createTempFile ("");
    folder.createDirectory();
    return folder;
}
} // namespace

extern "C" int flock (int fd, int operation)
{
    using Flock = int (*) (int, int);
    static const auto real = reinterpret_cast<Flock> (dlsym (RTLD_NEXT, "flock"));

    switch (flockMode.load())
    {
        case FlockMode::noLocks:
            errno = ENOLCK;
            return -1;
        case FlockMode::nfs:
            if ((operation & LOCK_EX) != 0 && (::fcntl (fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
            {
                errno = EBADF;
                return -1;
            }
            break;
        case FlockMode::system:
            break;
    }
    return real (fd, operation);
}

TEST (FolderLock, AHolderInAnotherProcessIsNeverWaitedForAndNeverTakenForHeld)
{
    const auto folder = freshFolder();
    ForeignLockHolder other (folder);
    ASSERT_TRUE (other.isHolding());

    {
        const auto started = std::chrono::steady_clock::now();
        const UserFiles::FolderLock tried (folder);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ (tried.getState(), UserFiles::FolderLock::State::busy);
        EXPECT_TRUE (tried.describe().contains ("locked by another program")) << tried.describe();
        // A try, not the bounded wait of old (five seconds).
        EXPECT_LT (took, std::chrono::milliseconds (UserFiles::FolderLock::defaultTurnWaitMs / 2));
    }
    {
        const UserFiles::FolderLock waited (folder, 30);
        EXPECT_EQ (waited.getState(), UserFiles::FolderLock::State::busy) << "still held after a bounded wait";
    }

    // Let go (the other ends), it is had, and the folder is left as it was.
    other.release();
    {
        const UserFiles::FolderLock next (folder);
        EXPECT_TRUE (next.isHeld());
        EXPECT_TRUE (next.describe().isEmpty());
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_FALSE (UserFiles::FolderLock::lockFileOf (folder).exists()) << "no lock file left behind";
    folder.deleteRecursively();
}

TEST (FolderLock, AWaiterOfAnotherProcessIsServedOnceItLetsGo)
{
    // The bounded wait (a program that quits) ends as soon as the other lets go.
    const auto folder = freshFolder();
    ForeignLockHolder other (folder);
    ASSERT_TRUE (other.isHolding());

    std::atomic<bool> started { false };
    bool held = false;
    std::thread waiter ([&]
    {
        started = true;
        const UserFiles::FolderLock lock (folder, 60000);
        held = lock.isHeld();
    });
    while (! started.load())
        std::this_thread::yield();
    other.release();
    waiter.join();

    EXPECT_TRUE (held);
    folder.deleteRecursively();
}

TEST (FolderLock, WhereLocksAreEmulatedOrMissingTheLockIsHadOrToldAsUnavailable)
{
    const auto folder = freshFolder();

    {
        // NFS: an exclusive lock only on a file open for writing.
        const ScopedFlockMode nfs (FlockMode::nfs);
        const UserFiles::FolderLock lock (folder);
        EXPECT_TRUE (lock.isHeld()) << lock.describe();
    }
    {
        // A file system without locks: told, never taken for held.
        const ScopedFlockMode noLocks (FlockMode::noLocks);
        const UserFiles::FolderLock lock (folder, 50);
        EXPECT_EQ (lock.getState(), UserFiles::FolderLock::State::unavailable);
        EXPECT_TRUE (lock.describe().contains ("cannot be locked")) << lock.describe();
        EXPECT_TRUE (lock.describe().contains (juce::String (std::strerror (ENOLCK)))) << lock.describe();
    }
    EXPECT_FALSE (UserFiles::FolderLock::lockFileOf (folder).exists()) << "no lock file left behind";

    struct Shape
    {
        const char* name;
        std::function<bool (const juce::File& lockFile)> make;
    };
    const Shape shapes[] = {
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "a link", [] (const juce::File& f) { return f.getSiblingFile ("elsewhere").create().wasOk() && f.getSiblingFile ("elsewhere").createSymbolicLink (f, true); } },
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
    };
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto lockFile = UserFiles::FolderLock::lockFileOf (folder);
        ASSERT_TRUE (shape.make (lockFile));
        {
            const UserFiles::FolderLock lock (folder, 50);
            EXPECT_EQ (lock.getState(), UserFiles::FolderLock::State::unavailable) << lock.describe();
        }
        EXPECT_TRUE (lockFile.exists() || lockFile.isSymbolicLink()) << "what is in the way is left";
        lockFile.deleteRecursively (false);
        ::unlink (lockFile.getFullPathName().toRawUTF8());
    }
    folder.deleteRecursively();
}
