#pragma once

// Waiting on the message thread for something that timers, animations or other threads
// bring about. A fixed pause is too short on a loaded machine; these wait for the
// outcome itself and give up only after a bound far beyond any normal delay.

#include <juce_events/juce_events.h>

#include <functional>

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

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace MessagePump
