#pragma once

#include "core/SharedWorker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/** Carries MIDI machine control commands from the audio thread to the process's shared
    background thread, in order, so that the audio thread neither starts threads nor
    waits: it drops the command byte into a fixed FIFO and asks for the job, which wakes
    that thread through an atomic's own wake-up (a futex on Linux) and takes no lock. A
    full FIFO is counted. */
class MachineControlWorker
{
public:
    explicit MachineControlWorker (std::function<void (int command)> handler);
    /** Returns once no command of this worker is being handled, nor will be. */
    ~MachineControlWorker();

    /** Audio thread. */
    void post (int command) noexcept;

    int getNumDropped() const noexcept { return dropped.load(); }

private:
    void handlePosted();

    std::function<void (int)> handleCommand;
    juce::AbstractFifo fifo { 64 };
    std::array<int, 64> commands {};
    std::atomic<int> dropped { 0 };
    // Last: it goes first, so that no run of it outlives what it reads.
    SharedWorker::Job job { [this] { handlePosted(); } };
};
