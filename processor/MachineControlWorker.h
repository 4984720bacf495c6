#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

/** Carries MIDI machine control commands from the audio thread to one worker thread, in
    order, so that the audio thread neither starts threads nor waits: it drops the command
    byte into a fixed FIFO and wakes the worker through an atomic's own wake-up (a futex
    on Linux), which takes no lock. A full FIFO is counted. */
class MachineControlWorker : private juce::Thread
{
public:
    explicit MachineControlWorker (std::function<void (int command)> handler);
    ~MachineControlWorker() override;

    /** Audio thread. */
    void post (int command) noexcept;

    int getNumDropped() const noexcept { return dropped.load(); }

private:
    void run() override;

    std::function<void (int)> handleCommand;
    juce::AbstractFifo fifo { 64 };
    std::array<int, 64> commands {};
    std::atomic<int> wakeUp { 0 };
    std::atomic<int> dropped { 0 };
};
