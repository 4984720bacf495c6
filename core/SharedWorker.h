#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

/** One background thread per process for the jobs of every instance: work that waits
    most of the time and runs now and then when its owner asks (a table rebuilt for the
    audio thread, a command handed over by it). Each instance had a thread of its own for
    each such job, several per instance; they now share one, which runs each job that was
    asked for, one after the other.

    The thread runs only while there are jobs: the first to be made starts it, the last to
    go stops it and waits for its end (a host unloads the plug-in's library once its last
    instance is gone; a thread of ours still running in that code would crash the host).
    Plain C++: the engine's sanitizer builds use it without the framework. */
class SharedWorker
{
public:
    /** One owner's job on the shared thread. */
    class Job
    {
    public:
        explicit Job (std::function<void()> work);
        /** Returns once the job will never run again: a run in progress is finished first. */
        ~Job();

        Job (const Job&) = delete;
        Job& operator= (const Job&) = delete;

        /** Asks for one run of the job. Any thread, the audio thread included: it only
            raises a flag and wakes the thread through an atomic's own wake-up (a futex on
            Linux); it never locks, allocates or waits. Requests that come while the job
            runs are folded into one more run. */
        void request() noexcept;

        /** Runs the job here when one was asked for and not yet run; false when there was
            nothing to do. A run the shared thread has begun is finished first, so every
            request made before this call is done when it returns (never the audio thread). */
        bool runPendingNow();

    private:
        friend class SharedWorker;
        std::function<void()> work;
        std::atomic<int> wanted { 0 };
        std::mutex runLock;   // held across taking the request and running the job
        bool running = false; // the shared thread has taken it up (registry lock)
    };

    /** How many shared threads run now (0 or 1); for tests. */
    static int getNumThreadsRunning();

private:
    struct Registry;
    static Registry& registry();
};
