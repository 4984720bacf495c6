#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** An update that the audio thread may ask for, handled on the message thread.

    Posting a message takes the message queue's lock and may grow the queue, which the
    audio thread must not do, and a host may call from its audio thread outside a block
    too. Triggered on any thread but the message thread (or on a thread marked by
    AudioThreadMarker), this only raises a flag and wakes a helper thread shared by all
    updaters (an atomic compare-and-swap and a futex wake: no lock, no allocation), which
    posts the update for it; on the message thread it posts at once. Nothing polls: with
    nothing triggered, no thread wakes.

    Triggers coalesce until the update is delivered: from the first trigger until
    handleAsyncUpdate begins, however late the helper thread posts, further triggers add
    nothing, and handleAsyncUpdate runs once for all of them. A trigger while it runs
    asks for one more. (A cancel racing the helper's post may still leave one update
    that finds nothing to do: handlers drain what is pending and tolerate that.)
*/
class RealtimeAsyncUpdater
{
public:
    RealtimeAsyncUpdater();
    virtual ~RealtimeAsyncUpdater();

    /** Message thread. */
    virtual void handleAsyncUpdate() = 0;

    void triggerAsyncUpdate() noexcept;
    void cancelPendingUpdate() noexcept;
    void handleUpdateNowIfNeeded();
    bool isUpdatePending() const noexcept;

private:
    friend class RealtimeUpdatePoster;
    /** On the helper thread: posts the update when one is asked for and not yet posted. */
    void postIfRaised();
    /** Hands the message to the framework; the state is `posted` already. */
    void post();
    /** On the message thread, when the posted update arrives. */
    void delivered();

    /** The framework's updater, which carries the message; this one keeps the state. */
    struct Delivery : juce::AsyncUpdater
    {
        explicit Delivery (RealtimeAsyncUpdater& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.delivered(); }
        RealtimeAsyncUpdater& owner;
    };

    /** idle: nothing asked; raised: asked, for the helper thread to post; posted: the
        message is on its way. Only delivery (or a cancel) brings it back to idle. */
    enum State : int { idle, raised, posted };
    std::atomic<int> state { idle };
    Delivery delivery { *this };

    /** The message thread, when this was made on it; otherwise every trigger raises the flag. */
    juce::Thread::ThreadID messageThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RealtimeAsyncUpdater)
};
