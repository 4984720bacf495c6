#pragma once

#include "core/RealtimeAsyncUpdater.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Has the script console told of blocks whose MIDI went past the real-time bounds,
    woken by the audio thread's count rather than asked on a clock: nothing runs while
    no block goes past them. A busy stretch gives at most one report per interval.

    Made and destroyed with the scripts (on whatever thread a host makes the processor);
    the report and its timer run on the message thread, blockWentPastBounds() on any. */
class PastBoundsReport : private RealtimeAsyncUpdater,
                         private juce::Timer
{
public:
    /** `report` runs on the message thread. */
    PastBoundsReport (std::function<void()> report, int intervalMs);
    ~PastBoundsReport() override;

    /** Any thread, the audio thread among them: no lock, no allocation. */
    void blockWentPastBounds() noexcept { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void reportNow();

    std::function<void()> report;
    const int intervalMs;
    double lastReportMs = 0.0;
    bool reportedOnce = false;

    JUCE_DECLARE_NON_COPYABLE (PastBoundsReport)
};
