#include "standalone/JackPeriodClock.h"

namespace QvoStandalone
{
JackPeriodClock::Period JackPeriodClock::next (uint32_t reportedStart, int numFrames) noexcept
{
    Period period;

    if (! running)
    {
        running = true;
        pendingGap = 0;
        pendingRun = 0;
        period.start = reportedStart;
    }
    else
    {
        auto expected = lastStart + (uint32_t) lastFrames;

        if (pendingGap != 0)
        {
            if (reportedStart == lastReported)
            {
                // The same reading again: the callbacks before were late ones, and their
                // periods followed on.
                pendingGap = 0;
                pendingRun = 0;
            }
            else if ((int32_t) (reportedStart - expected) == pendingGap && pendingRun < maxPendingRun)
            {
                // Still as far ahead: this callback is late as the last one was, or the
                // periods run on time after a gap. The next readings tell.
                period.start = expected;
                period.provisional = true;
                ++pendingRun;
                lastStart = period.start;
                lastReported = reportedStart;
                lastFrames = numFrames;
                return period;
            }
            else
            {
                // Any other reading: periods were missed before the provisional ones.
                period.previousShift = pendingGap;
                period.missedFrames = pendingGap;
                lastStart += (uint32_t) pendingGap;
                expected += (uint32_t) pendingGap;
                pendingGap = 0;
                pendingRun = 0;
            }
        }

        const auto ahead = (int32_t) (reportedStart - expected);

        if (ahead > 0)
        {
            period.start = expected;
            period.provisional = true;
            pendingGap = ahead;
            pendingRun = 1;
        }
        else
        {
            period.start = reportedStart;
            period.steppedBack = ahead < 0 ? -ahead : 0;
        }
    }

    lastStart = period.start;
    lastReported = reportedStart;
    lastFrames = numFrames;
    return period;
}
} // namespace QvoStandalone
