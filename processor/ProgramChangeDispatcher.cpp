/*
 * Hands MIDI program numbers from post() to the timer, which applies only the last one posted; a
 * newer post overwrites an unread one and counts it as replaced.
 */
#include "processor/ProgramChangeDispatcher.h"

ProgramChangeDispatcher::ProgramChangeDispatcher (std::function<void (int)> apply, int intervalMillis)
    : applyProgramChange (std::move (apply))
{
    startTimer (juce::jmax (1, intervalMillis));
}

ProgramChangeDispatcher::~ProgramChangeDispatcher()
{
    stopTimer();
}

void ProgramChangeDispatcher::post (int midiProgram) noexcept
{
    if (midiProgram < 0 || midiProgram > 127)
        return;

    // A previous value of -1 means nothing was waiting, so only an overwritten program is counted.
    if (pending.exchange (midiProgram, std::memory_order_relaxed) >= 0)
        replaced.fetch_add (1, std::memory_order_relaxed);
}

void ProgramChangeDispatcher::dispatchPending()
{
    const int midiProgram = pending.exchange (-1, std::memory_order_relaxed);

    if (midiProgram >= 0 && applyProgramChange != nullptr)
        applyProgramChange (midiProgram);
}

void ProgramChangeDispatcher::timerCallback()
{
    dispatchPending();
}
