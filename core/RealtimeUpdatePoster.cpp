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

RealtimeUpdatePoster::RealtimeUpdatePoster()
    : thread ([this] { run(); })
{
}

RealtimeUpdatePoster::~RealtimeUpdatePoster()
{
    stopping.store (true);
    wake();
    thread.join();
}

void RealtimeUpdatePoster::add (RealtimeAsyncUpdater& updater)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    updaters.push_back (&updater);
}

void RealtimeUpdatePoster::remove (RealtimeAsyncUpdater& updater)
{
    const std::lock_guard<std::mutex> lock (registryLock);
    updaters.erase (std::remove (updaters.begin(), updaters.end(), &updater), updaters.end());
}

void RealtimeUpdatePoster::wake() noexcept
{
    signal.fetch_add (1, std::memory_order_release);
    signal.notify_one();
}

void RealtimeUpdatePoster::run()
{
    pthread_setname_np (pthread_self(), "ZW6 updates");
    // From the count the poster was made with, not from whatever it is once this thread
    // runs: a wake that came in between (the first trigger, right after the first updater
    // was made) would otherwise be taken as seen, and its update never posted.
    std::uint32_t seen = 0;

    while (! stopping.load())
    {
        signal.wait (seen, std::memory_order_acquire);
        seen = signal.load (std::memory_order_acquire);
        wakeUps.fetch_add (1, std::memory_order_relaxed);

        if (stopping.load())
            return;

        const std::lock_guard<std::mutex> lock (registryLock);
        for (auto* updater : updaters)
            updater->postIfRaised();
    }
}
