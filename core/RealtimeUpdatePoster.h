#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class RealtimeAsyncUpdater;

/** The one helper thread that posts the updates raised on audio threads. It sleeps on an
    atomic counter until an updater is raised, then posts every raised updater's message
    and sleeps again. Updaters join and leave on the threads that make and destroy them;
    the audio thread only raises a flag and calls wake. */
class RealtimeUpdatePoster
{
public:
    static RealtimeUpdatePoster& instance();

    void add (RealtimeAsyncUpdater&);
    /** Returns once the poster no longer touches this updater. */
    void remove (RealtimeAsyncUpdater&);

    /** Any thread, the audio thread included: never waits, never allocates. */
    void wake() noexcept;

    /** How many times the poster thread has woken; for tests. */
    std::uint64_t getNumWakeUps() const noexcept { return wakeUps.load (std::memory_order_relaxed); }

    ~RealtimeUpdatePoster();

private:
    RealtimeUpdatePoster();
    void run();

    std::mutex registryLock;
    std::vector<RealtimeAsyncUpdater*> updaters;
    std::atomic<std::uint32_t> signal { 0 };
    std::atomic<bool> stopping { false };
    std::atomic<std::uint64_t> wakeUps { 0 };
    std::thread thread;
};
