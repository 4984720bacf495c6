#include "miditools/monitors/MidiMonitorFeed.h"

MidiMonitorFeed::MidiMonitorFeed()
    : startTime (juce::Time::currentTimeMillis())
{
}

void MidiMonitorFeed::push (const juce::uint8* data, int numBytes) noexcept
{
    if (isAccepting())
        push (data, numBytes, juce::Time::currentTimeMillis());
}

void MidiMonitorFeed::push (const juce::uint8* data, int numBytes, juce::int64 nowMillis) noexcept
{
    if (! isAccepting())
        return;

    auto time = nowMillis - startTime.load (std::memory_order_relaxed);

    // The count restarts once it no longer fits eight digits; this entry keeps its
    // long time and the next ones count from the new start. A clock set back also
    // restarts the count, rather than stamping entries with negative times.
    if (time > maximumTime || time < 0)
    {
        startTime.store (nowMillis, std::memory_order_relaxed);
        time = juce::jmax ((juce::int64) 0, time);
    }

    if (queue.push (data, numBytes, time) && readerSleeps.load() && readerSleeps.exchange (false))
        newEntries.triggerAsyncUpdate();
}

bool MidiMonitorFeed::sleepUntilNewEntries() noexcept
{
    readerSleeps.store (true, std::memory_order_seq_cst);

    // An entry queued just before the flag was set did not wake anybody: unless a later
    // writer has already taken the flag (its wake-up is on its way), stay awake for it.
    if (! queue.isEmpty() && readerSleeps.exchange (false, std::memory_order_acq_rel))
        return false;

    return true;
}
