/*
 * Throttles the console report: each async wake-up either reports at once or arms a timer for the
 * rest of the interval, so a burst of blocks gives one report.
 */
#include "miditools/scripts/PastBoundsReport.h"

#include <cmath>

PastBoundsReport::PastBoundsReport (std::function<void()> reportToRun, int interval)
    : report (std::move (reportToRun)), intervalMs (interval)
{
}

PastBoundsReport::~PastBoundsReport()
{
    cancelPendingUpdate();
    stopTimer();
}

void PastBoundsReport::handleAsyncUpdate()
{
    // A report already waits for its turn: it will count these blocks too.
    if (isTimerRunning())
        return;

    // No wait before the first report. For example, a report at 1000 ms, an interval of 2000 and a
    // current time of 2500 leave 500 ms.
    const auto wait = reportedOnce ? lastReportMs + intervalMs - juce::Time::getMillisecondCounterHiRes() : 0.0;

    if (wait <= 0.0)
        reportNow();
    else
        startTimer (juce::jmax (1, (int) std::ceil (wait)));
}

void PastBoundsReport::timerCallback()
{
    stopTimer();
    reportNow();
}

void PastBoundsReport::reportNow()
{
    lastReportMs = juce::Time::getMillisecondCounterHiRes();
    reportedOnce = true;

    if (report != nullptr)
        report();
}
