#include "core/RealtimeUpdatePoster.h"

#include "core/RealtimeAsyncUpdater.h"

#include <algorithm>
#include <pthread.h>

RealtimeUpdatePoster& RealtimeUpdatePoster::instance()
{
    // Never destroyed: an updater that outlives the program's statics may still leave.
    static auto* const poster = new RealtimeUpdatePoster();
    return *poster;
}

void RealtimeUpdatePoster::add (RealtimeAsyncUpdater& updater)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    updaters.push_back (&updater);

    if (! thread.joinable())
    {
        // From the count now, not from whatever it is once the thread runs: a wake that
        // comes in between (the first trigger, right after this updater was made) would
        // otherwise be taken as seen, and its update never posted.
        stopThread = std::make_shared<std::atomic<bool>> (false);
        thread = std::thread ([this, seen = signal.load (std::memory_order_acquire), stop = stopThread]
                              { run (seen, *stop); });
    }
}

void RealtimeUpdatePoster::remove (RealtimeAsyncUpdater& updater)
{
    std::thread ending;
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        updaters.erase (std::remove (updaters.begin(), updaters.end(), &updater), updaters.end());

        if (updaters.empty() && thread.joinable())
        {
            stopThread->store (true);
            stopThread.reset();
            ending = std::move (thread);
        }
    }

    // Waited for outside the lock: the thread may be on its way into it.
    if (ending.joinable())
    {
        wake();
        ending.join();
    }
}

void RealtimeUpdatePoster::wake() noexcept
{
    signal.fetch_add (1, std::memory_order_release);
    signal.notify_all();
}

void RealtimeUpdatePoster::run (std::uint32_t seen, const std::atomic<bool>& stop)
{
    pthread_setname_np (pthread_self(), "ZW6 updates");

    for (;;)
    {
        signal.wait (seen, std::memory_order_acquire);
        seen = signal.load (std::memory_order_acquire);

        if (stop.load())
            return;

        wakeUps.fetch_add (1, std::memory_order_relaxed);

        const std::lock_guard<std::mutex> lock (registryLock);
        for (auto* updater : updaters)
            updater->postIfRaised();
    }
}
