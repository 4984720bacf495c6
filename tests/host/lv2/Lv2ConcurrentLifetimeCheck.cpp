// Instances a host makes and frees at once on several threads (a session opened and
// closed with its tracks on worker threads, a scanner's workers) while no other instance
// of the plug-in lives in the process: the first of them starts the plug-in's framework
// (its message manager, its message thread, the thread that posts the audio thread's
// updates) and the last one ends it, and a host that unloads the library when the last
// instance is freed (lilv does) loads it again for the next. Each round starts with no
// instance alive, so that every round starts and ends all of it; none may crash the host,
// fail to make an instance, or leave a thread of the plug-in running behind it.

#include "host/lv2/Lv2Direct.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** The framework's start and end as the plug-in goes through them (its step function,
    below): a check arms it with what to do when the plug-in's message thread has ended,
    and can wait there until another thread's instance has been counted among the
    framework's users. Unarmed, every step passes at once. */
struct FrameworkSteps
{
    static FrameworkSteps& get()
    {
        static FrameworkSteps steps;
        return steps;
    }

    enum Step { userCounted = 1, messageThreadEnded = 2 };

    void step (int which)
    {
        std::unique_lock<std::mutex> guard (lock);
        if (which == userCounted && waitingForUser)
        {
            userSeen = true;
            changed.notify_all();
        }
        if (which == messageThreadEnded && onMessageThreadEnded)
        {
            auto action = std::move (onMessageThreadEnded);
            onMessageThreadEnded = nullptr;
            waitingForUser = true;
            userSeen = false;
            guard.unlock();
            action();
            guard.lock();
            // Bounded far beyond the milliseconds it takes: the step it waits for may
            // never come when the plug-in changed its ways; the check then fails on what
            // it sees instead of hanging here.
            userCountedInTime = changed.wait_for (guard, std::chrono::seconds (60), [this] { return userSeen; });
            waitingForUser = false;
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> onMessageThreadEnded;
    bool waitingForUser = false, userSeen = false, userCountedInTime = false;
};
} // namespace

// The plug-in calls this at each step of its framework's start and end, where the host
// program defines it (the linker exports it to the plug-in's library).
extern "C" __attribute__ ((visibility ("default"))) void zw6_framework_lifetime_step (int step)
{
    FrameworkSteps::get().step (step);
}

namespace
{
/** Makes `threads` instances at once, one on each thread, plays a block on each and frees
    them at once, `rounds` times; gives the number of instances that could not be made. */
int makeAndFreeAtOnce (int rounds, int threads)
{
    int notMade = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // A round that went wrong may hang rather than crash (every instance waiting for
        // a message thread that will never answer): it fails too.
        const HangWatchdog watchdog ("a round of instances made and freed at once", std::chrono::seconds (120));
        std::atomic<int> ready { 0 }, played { 0 }, failed { 0 };
        std::vector<std::thread> hosts;
        for (int t = 0; t < threads; ++t)
        {
            hosts.emplace_back ([&, t]
            {
                // All start together, and all free together once each has played.
                ++ready;
                while (ready.load() < threads)
                    std::this_thread::yield();

                Lv2Direct::Instance instance ({ 48000.0, 256 });
                if (! instance.isValid())
                {
                    ++failed;
                    ++played;
                    return;
                }
                instance.activate();
                instance.noteOn (0, 1, 60 + t);
                instance.run (256);
                instance.deactivate();

                ++played;
                while (played.load() < threads)
                    std::this_thread::yield();
            });
        }
        for (auto& host : hosts)
            host.join();
        notMade += failed.load();
    }
    return notMade;
}
} // namespace

TEST (Lv2Lifetime, InstancesMadeAndFreedAtOnceOnSeveralThreadsWithNoneAliveBetween)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In a process of its own (a crash is the failure looked for), where no instance of
    // the plug-in was ever made before the first round.
    constexpr int rounds = 40;
    constexpr int threads = 8;

    EXPECT_EXIT (std::_Exit (makeAndFreeAtOnce (rounds, threads) == 0 ? 0 : 101),
                 testing::ExitedWithCode (0), "");
}

namespace
{
/** The last instance is freed on this thread, and just as its message thread has ended
    (while the framework it started still stands), another thread makes an instance,
    plays it and frees it: the interleaving that a host freeing and making instances on
    several threads meets now and then, made to happen every time. 0 when the other
    instance was made, played and freed; otherwise what failed. */
int instanceMadeAsTheLastOneEnds()
{
    auto last = std::make_unique<Lv2Direct::Instance> (Lv2Direct::Setup { 48000.0, 256 });
    if (! last->isValid())
        return 10;
    last->activate();
    last->noteOn (0, 1, 60);
    last->run (256);
    last->deactivate();

    std::mutex lock;
    std::condition_variable changed;
    bool go = false, done = false, made = false;
    std::thread other ([&]
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [&] { return go; });
        }
        {
            Lv2Direct::Instance instance ({ 48000.0, 256 });
            made = instance.isValid();
            if (made)
            {
                instance.activate();
                instance.noteOn (0, 1, 64);
                instance.run (256);
                instance.deactivate();
            }
        }
        const std::lock_guard<std::mutex> guard (lock);
        done = true;
        changed.notify_all();
    });

    auto& steps = FrameworkSteps::get();
    {
        const std::lock_guard<std::mutex> guard (steps.lock);
        steps.onMessageThreadEnded = [&]
        {
            const std::lock_guard<std::mutex> guard (lock);
            go = true;
            changed.notify_all();
        };
    }

    last.reset();

    bool armedStepCame = false, userCounted = false;
    {
        const std::lock_guard<std::mutex> guard (steps.lock);
        armedStepCame = steps.onMessageThreadEnded == nullptr;
        userCounted = steps.userCountedInTime;
        steps.onMessageThreadEnded = nullptr;
    }
    if (! armedStepCame)
    {
        // The message thread never ended: let the other thread go on its own.
        const std::lock_guard<std::mutex> guard (lock);
        go = true;
        changed.notify_all();
    }

    // Its make, play and free take milliseconds; a bound far beyond them.
    std::unique_lock<std::mutex> guard (lock);
    if (! changed.wait_for (guard, std::chrono::seconds (120), [&] { return done; }))
    {
        other.detach();   // it waits for a message thread that never answers
        return 20;
    }
    guard.unlock();
    other.join();

    if (! armedStepCame)
        return 30;
    if (! userCounted)
        return 31;
    return made ? 0 : 21;
}
} // namespace

TEST (Lv2Lifetime, InstanceMadeJustAsTheLastOneEndsIsMadePlayedAndFreed)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In a process of its own, where no instance was made before: 20 means freeing the
    // instance made meanwhile hung (its message thread got no message), 30 and 31 that
    // the steps this check follows no longer come (the check needs mending).
    EXPECT_EXIT (std::_Exit (instanceMadeAsTheLastOneEnds()), testing::ExitedWithCode (0), "");
}
