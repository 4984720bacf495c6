#pragma once

#include <cstdint>

namespace QvoStandalone
{
/** Where each process period of a JACK client starts on the server's frame clock.

    A client learns its period's first frame from the server's clock in its process
    callback. A callback that runs late reads the start of the period after its own, and
    the callback that catches up after it reads that start once more; a period the
    client missed altogether leaves a gap between two starts. A start read beyond where
    the last period ended is therefore taken, for the time being, as a late reading
    (the period goes on from the last one: `provisional`) until a later callback tells
    which it was: reading the same start again confirms it. Callbacks that go on reading
    as far ahead may be late ones in a row, or on time after a gap, so they stay
    provisional too, up to `maxPendingRun` of them; any other reading, or a longer run,
    makes it a gap, and the next period reports how far the provisional ones moved and
    the frames that were missed. A start behind the last period's end (a wrong guess
    earlier) is taken as it is. No allocation, no waiting: it runs in process callbacks. */
class JackPeriodClock
{
public:
    struct Period
    {
        uint32_t start = 0;       // the period's first frame, as far as known now
        bool provisional = false; // the next period tells whether `start` stands
        int previousShift = 0;    // frames the previous (provisional) period moved on by
        int missedFrames = 0;     // frames of periods missed before this one
        int steppedBack = 0;      // frames the clock went back by: a guess before was wrong
    };

    /** The period of a callback that read `reportedStart` and processes `numFrames`. */
    Period next (uint32_t reportedStart, int numFrames) noexcept;

    /** The next callback begins a new run (the client was stopped meanwhile). */
    void restart() noexcept { running = false; }

    /** The longest run of provisional periods: how many callbacks in a row may run a
        period late before the clock takes it for a gap. */
    static constexpr int maxPendingRun = 4;

private:
    bool running = false;
    uint32_t lastStart = 0, lastReported = 0;
    int lastFrames = 0;
    int pendingGap = 0;   // how far the provisional periods' readings were ahead
    int pendingRun = 0;   // provisional periods in a row
};
} // namespace QvoStandalone
