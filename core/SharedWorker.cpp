#include "core/SharedWorker.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <pthread.h>

struct SharedWorker::Registry
{
    std::mutex lock;
    std::condition_variable jobLeft;   // a job the thread ran is free again
    std::vector<Job*> jobs;
    std::atomic<std::uint32_t> signal { 0 };

    // The running thread and its own stop flag, under lock. A thread being stopped has
    // its flag to itself: one started meanwhile for a new job never clears it.
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;

    void wake() noexcept
    {
        signal.fetch_add (1, std::memory_order_release);
        signal.notify_all();
    }

    /** Marks the job as taken up when it is still here and asked for; whether it was. */
    bool takeUp (Job* job)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Compared before it is looked at: a job freed since the pass began is gone.
        if (std::find (jobs.begin(), jobs.end(), job) == jobs.end())
            return false;
        if (job->running || job->wanted.load (std::memory_order_acquire) == 0)
            return false;
        job->running = true;
        return true;
    }

    void run (std::uint32_t seen, const std::atomic<bool>& stopped)
    {
        pthread_setname_np (pthread_self(), "ZW6 worker");

        std::vector<Job*> pass;
        for (;;)
        {
            signal.wait (seen, std::memory_order_acquire);
            seen = signal.load (std::memory_order_acquire);

            if (stopped.load())
                return;

            // Each job asked for runs once per pass, in turn: one asked for again while
            // it ran waits for the next pass, which its request's wake-up brings.
            {
                const std::lock_guard<std::mutex> guard (lock);
                pass = jobs;
            }
            for (auto* job : pass)
            {
                if (! takeUp (job))
                    continue;
                {
                    const std::lock_guard<std::mutex> running (job->runLock);
                    if (job->wanted.exchange (0, std::memory_order_acquire) != 0 && job->work)
                        job->work();
                }
                const std::lock_guard<std::mutex> guard (lock);
                job->running = false;
                jobLeft.notify_all();
            }
        }
    }
};

SharedWorker::Registry& SharedWorker::registry()
{
    // Never destroyed: a job that outlives the program's statics may still leave.
    static auto* const shared = new Registry();
    return *shared;
}

int SharedWorker::getNumThreadsRunning()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    return r.thread.joinable() ? 1 : 0;
}

SharedWorker::Job::Job (std::function<void()> workIn)
    : work (std::move (workIn))
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.jobs.push_back (this);

    if (! r.thread.joinable())
    {
        // From the count now, not from whatever it is once the thread runs: a request in
        // between would otherwise be taken as seen, and never run.
        r.stop = std::make_shared<std::atomic<bool>> (false);
        r.thread = std::thread ([&r, seen = r.signal.load (std::memory_order_acquire), stop = r.stop]
                                { r.run (seen, *stop); });
    }
}

SharedWorker::Job::~Job()
{
    auto& r = registry();
    std::thread ending;
    {
        std::unique_lock<std::mutex> guard (r.lock);
        r.jobs.erase (std::remove (r.jobs.begin(), r.jobs.end(), this), r.jobs.end());

        // A run of this job in progress ends first; other jobs' runs are not waited for.
        r.jobLeft.wait (guard, [this] { return ! running; });

        if (r.jobs.empty() && r.thread.joinable())
        {
            r.stop->store (true);
            r.stop.reset();
            ending = std::move (r.thread);
        }
    }

    // Waited for outside the lock: the thread may be on its way into it. (A job freed by
    // another job's run, on the shared thread itself, lets the thread end on its own.)
    if (ending.joinable())
    {
        r.wake();
        if (ending.get_id() == std::this_thread::get_id())
            ending.detach();
        else
            ending.join();
    }
}

void SharedWorker::Job::request() noexcept
{
    wanted.store (1, std::memory_order_release);
    registry().wake();
}

bool SharedWorker::Job::runPendingNow()
{
    // A run the thread has taken up already is waited for, so that whatever was asked
    // before this call is done when it returns.
    const std::lock_guard<std::mutex> running (runLock);
    if (wanted.exchange (0, std::memory_order_acquire) == 0)
        return false;
    if (work)
        work();
    return true;
}
