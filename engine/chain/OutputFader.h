#pragma once

#include <array>
#include <cstdint>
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
        ampSelection,
        numKinds
    };

    Kind kind = ringModulator;
    float x = 0.0f;
    float v = 0.0f;
};

/** Carries out clicking switches behind a fade: 50 ms after the last switch arrives the
    output fades out over 50 ms, every waiting switch runs at silence in the order it
    last arrived, and the output fades back in over 50 ms.

    Everything here runs on the thread that renders. Each kind of switch keeps only its
    latest value in one slot of its own, so nothing is ever dropped however many changes
    arrive (a controller sweep that ends at 0 leaves the switch off).
*/
class OutputFader
{
public:
    explicit OutputFader (float sampleRate);

    /** Runs a switch on the audio thread when its time has come. */
    std::function<void (const DeferredSwitch&)> onSwitch;

    /** Records the switch's latest value and restarts the countdown. */
    void queueDeferredAction (const DeferredSwitch& action) noexcept;

    /** One sample: the fader step (running the waiting switches at silence), the pair
        multiplied by the gain, then the countdown step. */
    void process (float& left, float& right) noexcept;

    /** process() for n pairs, one after another. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** While held closed the gain does not rise again after a fade-out: a switch that has
        run at silence keeps the output silent until what it switched to can sound. */
    void holdClosed (bool shouldHold) noexcept { heldClosed = shouldHold; }

    /** True when no waiting switch can run within the next n samples: the stages before
        the fader may then each run over those samples on their own. */
    bool switchesStayIdleFor (int n) const noexcept
    {
        return state == 0 && (gain >= 1.0f || countdown == 0 || countdown > n + 1);
    }

    float getGain() const noexcept { return gain; }
    int getState() const noexcept { return state; }
    int getCountdownStart() const noexcept { return countdownStart; }
    /** Kinds of switch with a value waiting. */
    int getNumWaiting() const noexcept;
    /** Always 0: a switch is never dropped, a later value replaces an earlier one. */
    int getNumDropped() const noexcept { return 0; }

private:
    struct Slot
    {
        float x = 0.0f, v = 0.0f;
        /** When it last arrived (0: nothing waiting); orders the run. */
        std::uint64_t arrival = 0;
    };

    bool anyWaiting() const noexcept;
    void runWaiting() noexcept;

    std::array<Slot, DeferredSwitch::numKinds> slots;
    std::uint64_t arrivals = 0;

    float gain = 1.0f;
    const float step;
    int state = 0;
    int countdown = 0;
    bool heldClosed = false;
    const int countdownStart;
};
