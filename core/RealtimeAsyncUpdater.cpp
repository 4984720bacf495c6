#include "core/RealtimeAsyncUpdater.h"
#include "core/AudioThreadMarker.h"
#include "core/RealtimeUpdatePoster.h"

RealtimeAsyncUpdater::RealtimeAsyncUpdater()
{
    // The framework's own test for the message thread takes a mutex: the answer is
    // kept here, once, while it may.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        messageThread = juce::Thread::getCurrentThreadId();
    RealtimeUpdatePoster::instance().add (*this);
}

RealtimeAsyncUpdater::~RealtimeAsyncUpdater()
{
    RealtimeUpdatePoster::instance().remove (*this);
}

void RealtimeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    // Only the message thread posts. Any other thread may be a host's audio thread
    // outside a block (a VST3 host applies automation there), where posting would lock
    // the message queue and allocate: it raises the flag, and the poster thread posts.
    if (messageThread != nullptr && juce::Thread::getCurrentThreadId() == messageThread && ! AudioThreadMarker::isRendering())
        juce::AsyncUpdater::triggerAsyncUpdate();
    else if (! raised.exchange (true, std::memory_order_acq_rel))
        RealtimeUpdatePoster::instance().wake();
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

void RealtimeAsyncUpdater::postIfRaised()
{
    if (raised.exchange (false, std::memory_order_acquire))
        juce::AsyncUpdater::triggerAsyncUpdate();
}
