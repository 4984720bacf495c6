#include "processor/MachineControlWorker.h"

MachineControlWorker::MachineControlWorker (std::function<void (int)> handler)
    : juce::Thread ("Machine control"), handleCommand (std::move (handler))
{
    startThread();
}

MachineControlWorker::~MachineControlWorker()
{
    signalThreadShouldExit();
    wakeUp.store (1);
    wakeUp.notify_one();
    stopThread (5000);
}

void MachineControlWorker::post (int command) noexcept
{
    {
        // The write is finished (the scope ends) before the worker is woken.
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            ++dropped;
            return;
        }
        commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    }
    wakeUp.store (1, std::memory_order_release);
    wakeUp.notify_one();
}

void MachineControlWorker::run()
{
    while (! threadShouldExit())
    {
        wakeUp.wait (0, std::memory_order_acquire);
        wakeUp.exchange (0, std::memory_order_acq_rel);
        for (;;)
        {
            int command = -1;
            {
                const auto scope = fifo.read (1);
                if (scope.blockSize1 + scope.blockSize2 == 0)
                    break;
                command = commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
            }
            if (handleCommand)
                handleCommand (command);
        }
    }
}
