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
            // The same reading again: the callbacks before were late ones, and their
            // periods followed on. Still as far ahead: this callback is late as the last
            // one was, or the periods run on time after a gap; the next readings tell,
            // and the run goes on below. Any other reading, or too long a run: periods
            // were missed before the provisional ones.
            const bool repeated = reportedStart == lastReported;
            const bool stillAhead = (int32_t) (reportedStart - expected) == pendingGap && pendingRun < maxPendingRun;

            if (! repeated && ! stillAhead)
            {
                period.previousShift = pendingGap;
                period.missedFrames = pendingGap;
                lastStart += (uint32_t) pendingGap;
                expected += (uint32_t) pendingGap;
            }

            if (! stillAhead)
            {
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
            ++pendingRun;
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
