#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

/** One switch that would click, waiting to be carried out at silence: which control,
    with the normalised value x and the mapped value v of its parameter change. */
struct DeferredSwitch
{
    enum Kind
    {
        ringModulator,
        rotary,
        limiter,
        organVersion,
        ampSelection
    };

    Kind kind = ringModulator;
    float x = 0.0f;
    float v = 0.0f;
};

/** Carries out clicking switches behind a fade: 50 ms after the last switch arrives the
    output fades out over 50 ms, every waiting switch runs in arrival order at silence, and
    the output fades back in over 50 ms.

    Switches arrive from any thread (message, host, or audio thread); the audio thread
    runs them. The queue is a fixed ring guarded by a spin lock that producers hold for a
    copy only and that the audio thread merely try-locks, so nothing allocates and the
    audio thread never waits. A switch that finds the ring full is counted, not stored.
*/
class OutputFader
{
public:
    explicit OutputFader (float sampleRate);

    /** Runs a switch on the audio thread when its time has come. */
    std::function<void (const DeferredSwitch&)> onSwitch;

    /** Appends a switch and restarts the countdown; any thread. */
    void queueDeferredAction (const DeferredSwitch& action) noexcept;

    /** One sample: the fader step (running the queue at silence), the pair multiplied by
        the gain, then the countdown step. Audio thread. */
    void process (float& left, float& right) noexcept;

    float getGain() const noexcept { return gain; }
    int getState() const noexcept { return state; }
    int getCountdownStart() const noexcept { return countdownStart; }
    int getNumWaiting() const noexcept { return numQueued.load(); }
    int getNumDropped() const noexcept { return numDropped.load(); }

    static constexpr int capacity = 64;

private:
    void runQueue() noexcept;

    std::array<DeferredSwitch, capacity> queue;
    int queueStart = 0;
    std::atomic<int> numQueued { 0 };
    std::atomic<int> numDropped { 0 };
    juce::SpinLock queueLock;

    float gain = 1.0f;
    const float step;
    int state = 0;
    std::atomic<int> countdown { 0 };
    const int countdownStart;
    bool queueRunPending = false;
};
