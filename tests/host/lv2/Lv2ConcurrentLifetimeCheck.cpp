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
#include <cstdlib>
#include <thread>
#include <vector>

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
