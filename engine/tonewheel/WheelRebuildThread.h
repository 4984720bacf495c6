#pragma once

#include "core/SharedWorker.h"

#include <functional>

/** Runs one job whenever asked, on the process's shared background thread, so that the
    audio thread can have the wheel tables rebuilt without building them itself.

    request() only raises a flag and wakes that thread through the atomic's own wake-up
    (a futex on Linux): it neither locks, allocates nor waits, whatever thread calls it.
    Requests that arrive while the job runs are folded into one more run. Every engine of
    every instance once had a thread of its own for this; they share one now, which wakes
    only when one of them asks.
*/
class WheelRebuildThread
{
public:
    explicit WheelRebuildThread (std::function<void()> job) : rebuild (std::move (job)) {}

    WheelRebuildThread (const WheelRebuildThread&) = delete;
    WheelRebuildThread& operator= (const WheelRebuildThread&) = delete;

    /** Any thread, the audio thread included. */
    void request() noexcept { rebuild.request(); }

    /** Runs the job only when one was requested and not yet run; false when there was
        nothing to do. A run the thread has begun is finished first, so every request made
        before this call is built when it returns. For owners that want a pending rebuild
        done now (never the audio thread). */
    bool runPendingNow() { return rebuild.runPendingNow(); }

private:
    SharedWorker::Job rebuild;
};
