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
    {
        if (state.exchange (posted, std::memory_order_acq_rel) != posted)
            post();
        return;
    }

    // Raised or posted already: the update on its way comes after this trigger's data.
    auto expected = (int) idle;
    if (state.compare_exchange_strong (expected, raised, std::memory_order_acq_rel))
        RealtimeUpdatePoster::instance().wake();
}

void RealtimeAsyncUpdater::cancelPendingUpdate() noexcept
{
    state.store (idle, std::memory_order_release);
    delivery.cancelPendingUpdate();
}

void RealtimeAsyncUpdater::handleUpdateNowIfNeeded()
{
    if (state.exchange (idle, std::memory_order_acq_rel) != idle)
    {
        delivery.cancelPendingUpdate();
        handleAsyncUpdate();
    }
}

bool RealtimeAsyncUpdater::isUpdatePending() const noexcept
{
    return state.load (std::memory_order_acquire) != idle;
}

void RealtimeAsyncUpdater::postIfRaised()
{
    auto expected = (int) raised;
    if (state.compare_exchange_strong (expected, posted, std::memory_order_acq_rel))
        post();
}

void RealtimeAsyncUpdater::post()
{
    delivery.triggerAsyncUpdate();

    // A message queue that takes no more messages (the program is ending) leaves nothing
    // on its way: the next trigger tries again rather than waiting for it for ever.
    if (! delivery.isUpdatePending())
    {
        auto expected = (int) posted;
        state.compare_exchange_strong (expected, idle, std::memory_order_acq_rel);
    }
}

void RealtimeAsyncUpdater::delivered()
{
    // Back to idle before the handler runs: a trigger from now on asks for another
    // update, and one that came before has its data seen by this one.
    state.store (idle, std::memory_order_release);
    handleAsyncUpdate();
}
