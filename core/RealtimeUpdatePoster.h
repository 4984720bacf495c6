#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RealtimeAsyncUpdater;

/** The one helper thread that posts the updates raised on audio threads. It sleeps on an
    atomic counter until an updater is raised, then posts every raised updater's message
    and sleeps again. Updaters join and leave on the threads that make and destroy them;
    the audio thread only raises a flag and calls wake.

    The thread runs only while there are updaters: the first to join starts it, the last
    to leave stops it and waits for its end. A host unloads the plug-in's library once
    its last instance is gone; a thread of ours still running in that code would crash
    the host. */
class RealtimeUpdatePoster
{
public:
    static RealtimeUpdatePoster& instance();

    void add (RealtimeAsyncUpdater&);
    /** Returns once the poster no longer touches this updater. */
    void remove (RealtimeAsyncUpdater&);

    /** Any thread, the audio thread included: never waits, never allocates. */
    void wake() noexcept;

    /** How many times the poster thread has woken to post; for tests. */
    std::uint64_t getNumWakeUps() const noexcept { return wakeUps.load (std::memory_order_relaxed); }

private:
    RealtimeUpdatePoster() = default;
    void run (std::uint32_t seenAtStart, const std::atomic<bool>& stop);

    std::mutex registryLock;
    std::vector<RealtimeAsyncUpdater*> updaters;
    std::atomic<std::uint32_t> signal { 0 };
    std::atomic<std::uint64_t> wakeUps { 0 };

    // The running thread and its own stop flag, under registryLock. A thread being
    // stopped has its flag to itself: one started meanwhile for a new updater never
    // clears it.
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stopThread;
};
