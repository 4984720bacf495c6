#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/** A thread of its own that runs one job whenever asked, so that the audio thread can
    have the wheel tables rebuilt without building them itself.

    request() only raises a flag and wakes the thread through the atomic's own wake-up
    (a futex on Linux): it neither locks, allocates nor waits, whatever thread calls it.
    Requests that arrive while the job runs are folded into one more run.
*/
class WheelRebuildThread
{
public:
    explicit WheelRebuildThread (std::function<void()> job);
    ~WheelRebuildThread();

    WheelRebuildThread (const WheelRebuildThread&) = delete;
    WheelRebuildThread& operator= (const WheelRebuildThread&) = delete;

    /** Any thread, the audio thread included. */
    void request() noexcept;

    /** Runs the job only when one was requested and not yet run; false when there was
        nothing to do. A run the thread has begun is finished first, so every request made
        before this call is built when it returns. For owners that want a pending rebuild
        done now (never the audio thread). */
    bool runPendingNow();

private:
    void run();

    std::function<void()> job;
    std::atomic<int> wanted { 0 };
    std::atomic<bool> stopping { false };
    std::mutex runLock;   // held across taking the request and running the job
    std::thread thread;
};
