#include "engine/tonewheel/WheelRebuildThread.h"

#include <gtest/gtest.h>

#include <atomic>

// An organ closed right after a change asked for new wheel tables: the thread may take up
// the closing's own wake-up as a request. It must still stop (this used to hang the
// closing, every time within some thousands of organs).
TEST (WheelRebuildThread, ClosingRightAfterARequestAlwaysStops)
{
    std::atomic<int> runs { 0 };
    for (int i = 0; i < 20000; ++i)
    {
        WheelRebuildThread thread ([&runs] { runs.fetch_add (1); });
        thread.request();
        thread.request();
    }

    // A request with no closing behind it is built: by the thread, or here, once whatever
    // run the thread had taken up is over.
    WheelRebuildThread thread ([&runs] { runs.fetch_add (1); });
    const int before = runs.load();
    thread.request();
    thread.runPendingNow();
    EXPECT_EQ (runs.load(), before + 1);
}
