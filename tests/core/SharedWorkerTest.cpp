#include "core/SharedWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** Waits for a condition, up to a bound far beyond the milliseconds it takes. */
template <typename Condition>
bool eventually (Condition&& condition)
{
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUpAt)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

// The jobs of many owners share one thread, which runs every job asked for, and ends with
// the last job.
TEST (SharedWorker, JobsOfManyOwnersRunOnOneThreadThatEndsWithTheLast)
{
    constexpr int owners = 12;
    std::vector<std::atomic<int>> runs (owners);
    std::vector<std::atomic<std::thread::id>> ranOn (owners);
    std::vector<std::unique_ptr<SharedWorker::Job>> jobs;
    for (int i = 0; i < owners; ++i)
        jobs.push_back (std::make_unique<SharedWorker::Job> ([&, i]
        {
            ranOn[(size_t) i] = std::this_thread::get_id();
            runs[(size_t) i].fetch_add (1);
        }));
    EXPECT_EQ (SharedWorker::getNumThreadsRunning(), 1);

    for (auto& job : jobs)
        job->request();
    ASSERT_TRUE (eventually ([&] { for (auto& r : runs) if (r.load() == 0) return false; return true; }));

    for (int i = 1; i < owners; ++i)
        EXPECT_EQ (ranOn[(size_t) i].load(), ranOn[0].load()) << "owner " << i;
    EXPECT_NE (ranOn[0].load(), std::this_thread::get_id());

    jobs.clear();
    EXPECT_EQ (SharedWorker::getNumThreadsRunning(), 0);
}

// A job freed while the shared thread runs it returns only once that run is over; other
// owners' runs are not waited for, and their jobs go on.
TEST (SharedWorker, FreeingAJobWaitsForItsOwnRunOnly)
{
    std::atomic<bool> release { false }, inside { false }, otherRan { false };
    auto other = std::make_unique<SharedWorker::Job> ([&] { otherRan = true; });
    auto slow = std::make_unique<SharedWorker::Job> ([&]
    {
        inside = true;
        while (! release.load())
            std::this_thread::yield();
        inside = false;
    });

    slow->request();
    ASSERT_TRUE (eventually ([&] { return inside.load(); }));

    std::atomic<bool> freed { false };
    std::thread freer ([&] { slow.reset(); freed = true; });
    // While the run goes on, the free has not returned: one that returned here would not
    // have waited for it.
    for (int look = 0; look < 1000; ++look)
    {
        EXPECT_FALSE (freed.load());
        std::this_thread::yield();
    }
    release = true;
    freer.join();
    EXPECT_TRUE (freed.load());
    EXPECT_FALSE (inside.load());

    other->request();
    EXPECT_TRUE (eventually ([&] { return otherRan.load(); }));
}

// Made and freed over and over right after a request (an organ closed just after a
// change): every free returns, and a request with no free behind it is run.
TEST (SharedWorker, FreedRightAfterARequestAlwaysReturns)
{
    std::atomic<int> runs { 0 };
    for (int i = 0; i < 20000; ++i)
    {
        SharedWorker::Job job ([&runs] { runs.fetch_add (1); });
        job.request();
        job.request();
    }

    SharedWorker::Job job ([&runs] { runs.fetch_add (1); });
    const int before = runs.load();
    job.request();
    job.runPendingNow();
    EXPECT_TRUE (eventually ([&] { return runs.load() == before + 1; }));
}
