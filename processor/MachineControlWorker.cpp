#include "processor/MachineControlWorker.h"

MachineControlWorker::MachineControlWorker (std::function<void (int)> handler)
    : juce::Thread ("Machine control"), handleCommand (std::move (handler))
{
    startThread();
}

MachineControlWorker::~MachineControlWorker()
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (5000);
}

void MachineControlWorker::post (int command) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        ++dropped;
        return;
    }
    commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    wakeUp.signal();
}

void MachineControlWorker::run()
{
    while (! threadShouldExit())
    {
        wakeUp.wait (500);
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
