#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Carries MIDI program changes from the audio thread to the message thread, where the
    bank is read and the program applied. The audio thread only stores a number; a timer
    on the message thread picks it up. When several arrive before the timer runs, the
    last one wins (only the last selection matters to the player); the ones it replaced
    are counted. */
class ProgramChangeDispatcher : private juce::Timer
{
public:
    /** apply is called on the message thread with the MIDI program number (0..127). */
    explicit ProgramChangeDispatcher (std::function<void (int midiProgram)> apply, int intervalMillis = 10);
    ~ProgramChangeDispatcher() override;

    /** Audio thread: no lock, no allocation. Numbers outside 0..127 are ignored. */
    void post (int midiProgram) noexcept;

    /** Message thread: applies the pending program change, if any (the timer calls it). */
    void dispatchPending();

    int getNumReplaced() const noexcept { return replaced.load (std::memory_order_relaxed); }

private:
    void timerCallback() override;

    std::function<void (int)> applyProgramChange;
    std::atomic<int> pending { -1 };
    std::atomic<int> replaced { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProgramChangeDispatcher)
};
