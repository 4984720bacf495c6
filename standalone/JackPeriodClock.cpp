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
        period.start = reportedStart;
    }
    else
    {
        if (pendingGap != 0)
        {
            // The same reading again: the last callback was a late one, and its period
            // followed on. Any other: periods were missed before it.
            if (reportedStart != lastReported)
            {
                period.previousShift = pendingGap;
                period.missedFrames = pendingGap;
                lastStart += (uint32_t) pendingGap;
            }
            pendingGap = 0;
        }

        const auto expected = lastStart + (uint32_t) lastFrames;
        const auto ahead = (int32_t) (reportedStart - expected);

        if (ahead > 0)
        {
            period.start = expected;
            period.provisional = true;
            pendingGap = ahead;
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
