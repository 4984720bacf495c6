// The folder lock that instances sharing a settings file take turns on. Its holders in
// one process polled the folder's lock, and a holder that let it go and came straight
// back (an instance saving again) took it before a waiter woke from its pause: on a
// loaded machine a waiter passed its bound, went on without the lock and wrote over
// another instance's values (seen as lost values in the shared-settings check).

#include "core/files/FolderLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
        const UserFiles::FolderLock impatient (folder, 20);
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
