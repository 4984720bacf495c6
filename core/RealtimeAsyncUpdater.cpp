#include "core/RealtimeAsyncUpdater.h"
#include "core/AudioThreadMarker.h"

RealtimeAsyncUpdater::RealtimeAsyncUpdater()
{
    // The framework's own test for the message thread takes a mutex: the answer is
    // kept here, once, while it may.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        messageThread = juce::Thread::getCurrentThreadId();
    startTimer (pollMilliseconds);
}

RealtimeAsyncUpdater::~RealtimeAsyncUpdater()
{
    stopTimer();
}

void RealtimeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    // Only the message thread posts. Any other thread may be a host's audio thread
    // outside a block (a VST3 host applies automation there), where posting would lock
    // the message queue and allocate: it raises the flag that the timer polls.
    if (messageThread != nullptr && juce::Thread::getCurrentThreadId() == messageThread && ! AudioThreadMarker::isRendering())
        juce::AsyncUpdater::triggerAsyncUpdate();
    else
        raised.store (true, std::memory_order_release);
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
