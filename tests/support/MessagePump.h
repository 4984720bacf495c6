#pragma once

// Waiting on the message thread for something that timers, animations or other threads
// bring about. A fixed pause is too short on a loaded machine; these wait for the
// outcome itself and give up only after a bound far beyond any normal delay.

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace MessagePump
{
/** Runs the message loop until the condition holds or boundMs pass; returns the condition. */
inline bool until (const std::function<bool()>& condition, int boundMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** Runs the message loop until every message posted before the call has been delivered.

    The queue is first in, first out: a marker posted now arrives after all of them. What
    those messages post in turn queues behind the marker; each further round delivers one
    more link of such a chain. This is how a test waits before checking that a message
    changed nothing: the window is set by the messages, not by the clock. Returns false
    if the bound passed first. */
inline bool drain (int rounds = 1, int boundMs = 10000)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Shared with the marker: it may still arrive after a bound passed.
        auto arrived = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });

        if (! until ([&arrived] { return *arrived; }, boundMs))
            return false;
    }

    return true;
}

/** Runs the message loop until a timer of the given period, started now, has fired
    `ticks` times.

    The framework's timers fire in the order they fall due, so a timer that was already
    running with a period no longer than this one has had its own turns by then: this is
    how a test waits for another timer's ticks that it cannot count itself. Returns false
    if the bound passed first. */
inline bool timerTicks (int ticks, int periodMs, int boundMs = 10000)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { ++fired; }
        int fired = 0;
    } probe;

    probe.startTimer (periodMs);
    return until ([&probe, ticks] { return probe.fired >= ticks; }, boundMs);
}

/** Runs the message loop until a value that some timer moves (a glide, say) has stood
    still across `ticks` ticks of a timer of the given period, started now. A timer of a
    shorter period that still moved it would have had its turn between two of them.
    Returns false if the bound passed first. */
inline bool untilStill (const std::function<int()>& value, int ticks = 3, int periodMs = 50, int boundMs = 10000)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override
        {
            const int now = value();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        std::function<int()> value;
        int last = 0, still = 0;
    } probe;

    probe.value = value;
    probe.last = value();
    probe.startTimer (periodMs);
    return until ([&probe, ticks] { return probe.still >= ticks; }, boundMs);
}
} // namespace MessagePump
