// Where each JACK process period starts, from the starts that the client's callbacks
// read on the server's clock: a late callback reads the next period's start and the one
// that catches up reads it again; a missed period leaves a gap, which is counted once later
// callbacks have told the two apart.

#include "standalone/JackPeriodClock.h"

#include <gtest/gtest.h>

#include <vector>

using QvoStandalone::JackPeriodClock;

// Feeds a clock the period starts that successive callbacks read, and checks for each the start it
// reports, whether that start is provisional, and the shift, missed frames and step back it
// counts.
TEST (JackPeriodClock, TellsLateCallbacksFromMissedPeriods)
{
    constexpr int n = 256;
    // base + 512 passes 2^32 and wraps to 0, so most cases cross the wrap.
    constexpr uint32_t base = 0xfffffe00u;   // the clock wraps on the way

    struct Expected
    {
        uint32_t start;
        bool provisional;
        int previousShift, missedFrames;
        int steppedBack;
    };
    struct Case
    {
        const char* what;
        std::vector<uint32_t> read;   // offsets from base, as each callback read them
        std::vector<Expected> periods;
    };

    // In "two late callbacks" the reads 768, 768, 768 give starts 256, 512 and 768: a read ahead
    // of the expected start yields provisional periods until a read matches its period. In "one
    // period missed" the reads stay 256 ahead of each provisional start. At read 1536 the clock
    // jumps to 1536 and reports a previousShift and missedFrames of 256, once, for the one gap.
    const Case cases[] = {
        { "periods one after the other", { 0, 256, 512 },
          { { 0, false, 0, 0, 0 }, { 256, false, 0, 0, 0 }, { 512, false, 0, 0, 0 } } },
        { "a late callback, then the one that catches up", { 0, 512, 512, 768 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, false, 0, 0, 0 }, { 768, false, 0, 0, 0 } } },
        { "two late callbacks", { 0, 768, 768, 768, 1024 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, true, 0, 0, 0 }, { 768, false, 0, 0, 0 },
            { 1024, false, 0, 0, 0 } } },
        { "a callback late twice running, then the one that catches up", { 0, 512, 768, 768, 1024 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, true, 0, 0, 0 }, { 768, false, 0, 0, 0 },
            { 1024, false, 0, 0, 0 } } },
        { "one period missed, the periods after it on time",
          { 0, 512, 768, 1024, 1280, 1536, 1792 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, true, 0, 0, 0 }, { 768, true, 0, 0, 0 },
            { 1024, true, 0, 0, 0 }, { 1536, false, 256, 256, 0 }, { 1792, false, 0, 0, 0 } } },
        { "seven periods missed", { 0, 2048, 2304, 2560, 2816, 3072, 3328 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, true, 0, 0, 0 }, { 768, true, 0, 0, 0 },
            { 1024, true, 0, 0, 0 }, { 3072, false, 1792, 1792, 0 }, { 3328, false, 0, 0, 0 } } },
        { "a period missed, told by a jump within the run", { 0, 512, 768, 1280, 1280 },
          { { 0, false, 0, 0, 0 }, { 256, true, 0, 0, 0 }, { 512, true, 0, 0, 0 }, { 1024, true, 256, 256, 0 },
            { 1280, false, 0, 0, 0 } } },
        { "a start behind the last period's end is taken as read", { 0, 256, 256, 512 },
          { { 0, false, 0, 0, 0 }, { 256, false, 0, 0, 0 }, { 256, false, 0, 0, 256 }, { 512, false, 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh clock per case, so no run carries into the next case.
        JackPeriodClock clock;
        ASSERT_EQ (c.read.size(), c.periods.size());

        for (size_t i = 0; i < c.read.size(); ++i)
        {
            SCOPED_TRACE (i);
            // Each callback passes the start it read and the period length n.
            const auto period = clock.next (base + c.read[i], n);
            const auto& e = c.periods[i];
            EXPECT_EQ (period.start, base + e.start);
            EXPECT_EQ (period.provisional, e.provisional);
            EXPECT_EQ (period.previousShift, e.previousShift);
            EXPECT_EQ (period.missedFrames, e.missedFrames);
            // steppedBack is nonzero only in the last case: the third read, 256, lies 256 frames
            // behind the previous period's end at 512, and it is taken as the start.
            EXPECT_EQ (period.steppedBack, e.steppedBack);
        }
    }
}

// After restart, the next read is taken as the start of a new run. It is not provisional, and no
// gap is counted against the old run's end at 1512.
TEST (JackPeriodClock, ARestartedRunCountsNoGap)
{
    JackPeriodClock clock;
    clock.next (1000, 256);
    clock.next (1256, 256);
    clock.restart();

    const auto first = clock.next (900000, 256);
    EXPECT_EQ (first.start, 900000u);
    EXPECT_FALSE (first.provisional);
    EXPECT_EQ (first.missedFrames, 0);

    // The new run goes on from its own start with no missed frames.
    const auto second = clock.next (900256, 256);
    EXPECT_EQ (second.start, 900256u);
    EXPECT_EQ (second.missedFrames, 0);
}
