/*
 * Runs, on one thread of the process that starts with the first add(), writes that need a folder's
 * lock. add() appends to `waiting` and wakes the thread; run() takes the whole list as one round,
 * tries each write outside the mutex, and puts the ones not done back in front. Between rounds it
 * waits retryMs or until a new add(). The destructor sets `ending` and a deadline and joins the
 * thread, which gives up on whatever is left by then.
 */
#include "core/files/LockedWriteQueue.h"
#include "core/files/FolderLock.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace UserFiles
{
struct LockedWriteQueue::Impl
{
    struct Write
    {
        juce::File folder;
        std::function<bool()> write;
        std::function<void (const juce::String&)> gaveUp;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::list<Write> waiting;
    // Counts the round being tried, so that getNumWaiting() and waitUntilDone() do not take an
    // empty list for finished work.
    int running = 0;   // writes taken off the list and being tried
    bool ending = false;
    std::chrono::steady_clock::time_point endBy;
    std::thread thread;

    void start()
    {
        thread = std::thread ([this] { run(); });
    }

    /** Tries one write: true when it is done (or can never be). */
    static bool attempt (Write& w)
    {
        // With mostWaitMs left at 0, another process's lock is tried once and not waited for.
        // Holders in this process are waited for up to defaultTurnWaitMs.
        const FolderLock lock (w.folder);
        if (lock.isHeld())
        {
            // A write that fails with the lock held is reported and counts as done: it is not
            // tried again.
            if (! w.write())
                w.gaveUp ("it could not be written");
            return true;
        }
        return false;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            if (waiting.empty())
            {
                if (ending)
                    return;
                changed.wait (lock);
                continue;
            }

            std::list<Write> round;
            // Takes the whole list, so that add() can push new writes while this round runs
            // without the mutex.
            round.swap (waiting);
            running = (int) round.size();
            lock.unlock();

            for (auto it = round.begin(); it != round.end();)
                it = attempt (*it) ? round.erase (it) : std::next (it);

            lock.lock();
            running = 0;
            // Putting them in front keeps the order: writes left from this round come before those
            // added during it.
            waiting.splice (waiting.begin(), round);
            // Wakes waitUntilDone().
            changed.notify_all();

            // The deadline is checked only after a round, so the end can come one round past
            // endBy.
            if (ending && std::chrono::steady_clock::now() >= endBy)
            {
                // The writes are moved out so that every gaveUp runs without the mutex held.
                auto left = std::move (waiting);
                // A moved-from list is left in an unspecified state; clearing it makes it surely
                // empty.
                waiting.clear();
                lock.unlock();
                for (auto& w : left)
                    w.gaveUp ("its folder " + w.folder.getFullPathName() + " stayed locked by another program until this one ended");
                return;
            }

            if (! waiting.empty())
                changed.wait_for (lock, std::chrono::milliseconds (retryMs));
        }
    }
};

LockedWriteQueue& LockedWriteQueue::get()
{
    static LockedWriteQueue queue;
    return queue;
}

LockedWriteQueue::Impl& LockedWriteQueue::getImpl()
{
    // Two threads calling add() for the first time together still make one Impl and one thread.
    const std::lock_guard<std::mutex> lock (implMutex);
    if (impl == nullptr)
    {
        impl = std::make_unique<Impl>();
        impl->start();
    }
    return *impl;
}

void LockedWriteQueue::add (const juce::File& folder, std::function<bool()> write, std::function<void (const juce::String&)> gaveUp)
{
    auto& i = getImpl();
    {
        const std::lock_guard<std::mutex> lock (i.mutex);
        i.waiting.push_back ({ folder, std::move (write), std::move (gaveUp) });
    }
    i.changed.notify_all();
}

int LockedWriteQueue::getNumWaiting() const
{
    if (impl == nullptr)
        return 0;
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return (int) impl->waiting.size() + impl->running;
}

bool LockedWriteQueue::waitUntilDone (int timeoutMs) const
{
    if (impl == nullptr)
        return true;
    std::unique_lock<std::mutex> lock (impl->mutex);
    // The predicate guards against spurious wakeups; at the timeout it gives the predicate's
    // value.
    return impl->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                   [this] { return impl->waiting.empty() && impl->running == 0; });
}

LockedWriteQueue::~LockedWriteQueue()
{
    if (impl == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (impl->mutex);
        impl->ending = true;
        impl->endBy = std::chrono::steady_clock::now() + std::chrono::milliseconds (mostWaitAtEndMs);
    }
    impl->changed.notify_all();
    // Returns only once the thread has ended: at most mostWaitAtEndMs, plus the round in progress.
    impl->thread.join();
}
} // namespace UserFiles
