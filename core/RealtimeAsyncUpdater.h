#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** An AsyncUpdater that the audio thread may trigger.

    Posting a message takes the message queue's lock and may grow the queue, which the
    audio thread must not do, and a host may call from its audio thread outside a block
    too. Triggered on any thread but the message thread (or on a thread marked by
    AudioThreadMarker), this only raises a flag, which a timer on the message thread turns
    into handleAsyncUpdate within a few milliseconds; on the message thread it posts as
    juce::AsyncUpdater does.
    handleAsyncUpdate may therefore run once more than asked: handlers drain what is
    pending and tolerate finding nothing.
*/
class RealtimeAsyncUpdater : public juce::AsyncUpdater,
                             private juce::Timer
{
public:
    RealtimeAsyncUpdater();
    ~RealtimeAsyncUpdater() override;

    void triggerAsyncUpdate() noexcept;
    void cancelPendingUpdate() noexcept;
    void handleUpdateNowIfNeeded();
    bool isUpdatePending() const noexcept;

    static constexpr int pollMilliseconds = 10;

private:
    void timerCallback() override;

    std::atomic<bool> raised { false };
    /** The message thread, when this was made on it; otherwise every trigger raises the flag. */
    juce::Thread::ThreadID messageThread = nullptr;
};
