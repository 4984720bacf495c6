#include "processor/ChangedParameterFlags.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** What one look took, in the order it came. */
std::vector<std::pair<std::size_t, std::uint32_t>> takeAll (ChangedParameterFlags& flags)
{
    std::vector<std::pair<std::size_t, std::uint32_t>> taken;
    flags.takeEach ([&] (std::size_t index, std::uint32_t bits) { taken.emplace_back (index, bits); });
    return taken;
}
} // namespace

TEST (ChangedParameterFlags, ALookTakesEachParameterWithNewsOnceInIndexOrder)
{
    // Across the words of the marks and of their summary: 5,000 parameters.
    ChangedParameterFlags flags (5000);
    EXPECT_TRUE (takeAll (flags).empty());

    flags.set (4999, 1);
    flags.set (63, 2);
    flags.set (64, 1);
    flags.set (0, 4);
    flags.set (63, 1);
    flags.set (4096, 2);
    flags.set (5000, 1);   // past the end: nothing
    flags.set (7, 0);      // no news: nothing

    using Taken = std::vector<std::pair<std::size_t, std::uint32_t>>;
    EXPECT_EQ (takeAll (flags), (Taken { { 0, 4 }, { 63, 3 }, { 64, 1 }, { 4096, 2 }, { 4999, 1 } }));
    EXPECT_TRUE (takeAll (flags).empty()) << "taken once";

    flags.set (63, 4);
    EXPECT_EQ (takeAll (flags), (Taken { { 63, 4 } }));
}

TEST (ChangedParameterFlags, NewsMarkedWhileTheReaderTakesIsNeverLost)
{
    // Four threads each mark one parameter after another of their own, waiting for each
    // mark to be taken before the next: a mark lost between the reader's looks would
    // never arrive. The reader takes all along, and no look reports a parameter without
    // news or one that was not marked.
    constexpr int numThreads = 4, perThread = 70, numMarks = 2000;
    ChangedParameterFlags flags (numThreads * perThread);
    std::atomic<int> arrived[numThreads] {};
    std::atomic<int> finished { 0 };
    std::atomic<bool> wrongNews { false }, gaveUp { false };

    std::vector<std::thread> markers;
    for (int t = 0; t < numThreads; ++t)
    {
        markers.emplace_back ([&, t]
        {
            for (int mark = 0; mark < numMarks && ! gaveUp; ++mark)
            {
                flags.set ((std::size_t) (t * perThread + mark % perThread), 1u << (mark % 3));
                if (! waitFor ([&] { return arrived[t].load() > mark; }))
                    gaveUp = true;
            }
            ++finished;
        });
    }
    const AtScopeEnd joinMarkers { [&] { for (auto& m : markers) m.join(); } };

    while (finished.load() < numThreads)
    {
        flags.takeEach ([&] (std::size_t index, std::uint32_t bits)
        {
            const auto t = (int) index / perThread;
            const auto mark = arrived[t].load();
            if (bits != 1u << (mark % 3) || (int) index % perThread != mark % perThread)
                wrongNews = true;
            ++arrived[t];
        });
    }

    EXPECT_FALSE (gaveUp) << "a mark never arrived";
    EXPECT_FALSE (wrongNews);
    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (arrived[t].load(), numMarks);
    EXPECT_TRUE (takeAll (flags).empty());
}

TEST (ChangedParameterFlags, EveryMarkMadeByManyThreadsAtOnceIsTakenExactlyOnce)
{
    // Eight threads mark the same few parameters at once, each with a bit of its own, as
    // fast as they can, while one reader takes: a mark that lands between the reader's
    // look at a word and its clearing of it is lost unless the two are one atomic step.
    // A thread marks a parameter again only once the reader took its last mark there, so
    // each mark can be counted: every one is taken, and none twice.
    constexpr int numThreads = 8, numParameters = 130, marksPerThread = 60000;
    ChangedParameterFlags flags (numParameters);
    std::atomic<bool> waiting[numThreads][numParameters] {};
    std::atomic<int> made[numThreads] {}, taken[numThreads] {};
    std::atomic<int> finished { 0 };
    std::atomic<bool> takenTwice { false }, gaveUp { false };

    std::vector<std::thread> markers;
    for (int t = 0; t < numThreads; ++t)
    {
        markers.emplace_back ([&, t]
        {
            int index = t, skipped = 0;
            while (made[t].load() < marksPerThread && ! gaveUp)
            {
                index = (index + 1) % numParameters;
                if (waiting[t][index].load())
                {
                    // Every one of its marks still waits: on the reader, not on the clock.
                    const auto anyFree = [&]
                    {
                        for (const auto& w : waiting[t])
                            if (! w.load())
                                return true;
                        return false;
                    };
                    if (++skipped >= numParameters && ! waitFor (anyFree))
                        gaveUp = true;
                    continue;
                }
                skipped = 0;
                waiting[t][index].store (true);
                ++made[t];
                flags.set ((std::size_t) index, 1u << t);
            }
            ++finished;
        });
    }
    const AtScopeEnd joinMarkers { [&] { gaveUp = true; for (auto& m : markers) m.join(); } };

    const auto take = [&]
    {
        flags.takeEach ([&] (std::size_t index, std::uint32_t bits)
        {
            for (int t = 0; t < numThreads; ++t)
            {
                if ((bits & (1u << t)) == 0)
                    continue;
                if (! waiting[t][index].exchange (false))
                    takenTwice = true;
                ++taken[t];
            }
        });
    };
    while (finished.load() < numThreads)
        take();
    take();

    EXPECT_FALSE (gaveUp) << "a mark was lost: its thread waited for it in vain";
    EXPECT_FALSE (takenTwice);
    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (taken[t].load(), made[t].load()) << "thread " << t;
}
