#include "core/RealtimeAsyncUpdater.h"
#include "core/AudioThreadMarker.h"

RealtimeAsyncUpdater::RealtimeAsyncUpdater()
{
    startTimer (pollMilliseconds);
}

RealtimeAsyncUpdater::~RealtimeAsyncUpdater()
{
    stopTimer();
}

void RealtimeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    if (AudioThreadMarker::isRendering())
        raised.store (true, std::memory_order_release);
    else
        juce::AsyncUpdater::triggerAsyncUpdate();
}

void RealtimeAsyncUpdater::cancelPendingUpdate() noexcept
{
    raised.store (false, std::memory_order_relaxed);
    juce::AsyncUpdater::cancelPendingUpdate();
}

void RealtimeAsyncUpdater::handleUpdateNowIfNeeded()
{
    if (raised.exchange (false, std::memory_order_acquire))
    {
        juce::AsyncUpdater::cancelPendingUpdate();
        handleAsyncUpdate();
        return;
    }
    juce::AsyncUpdater::handleUpdateNowIfNeeded();
}

bool RealtimeAsyncUpdater::isUpdatePending() const noexcept
{
    return raised.load (std::memory_order_relaxed) || juce::AsyncUpdater::isUpdatePending();
}

void RealtimeAsyncUpdater::timerCallback()
{
    if (raised.exchange (false, std::memory_order_acquire))
        handleAsyncUpdate();
}
