#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** An AsyncUpdater that the audio thread may trigger.

    Posting a message takes the message queue's lock and may grow the queue, which the
    audio thread must not do, and a host may call from its audio thread outside a block
    too. Triggered on any thread but the message thread (or on a thread marked by
    AudioThreadMarker), this only raises a flag and wakes a helper thread shared by all
    updaters (an atomic increment and a futex wake: no lock, no allocation), which posts
    the update for it; on the message thread it posts as juce::AsyncUpdater does. Nothing
    polls: with nothing triggered, no thread wakes.
    handleAsyncUpdate may therefore run once more than asked: handlers drain what is
    pending and tolerate finding nothing.
*/
class RealtimeAsyncUpdater : public juce::AsyncUpdater
{
public:
    RealtimeAsyncUpdater();
    ~RealtimeAsyncUpdater() override;

    void triggerAsyncUpdate() noexcept;
    void cancelPendingUpdate() noexcept;
    void handleUpdateNowIfNeeded();
    bool isUpdatePending() const noexcept;

private:
    friend class RealtimeUpdatePoster;
    /** On the helper thread: posts the update when the flag is raised. */
    void postIfRaised();

    std::atomic<bool> raised { false };
    /** The message thread, when this was made on it; otherwise every trigger raises the flag. */
    juce::Thread::ThreadID messageThread = nullptr;
};
