/*
 * Carries machine control commands from the audio thread, through a 64-slot FIFO, to the shared
 * worker's thread, which calls the handler with each in posting order; a post that finds the FIFO
 * full is counted and dropped.
 */
#include "processor/MachineControlWorker.h"

MachineControlWorker::MachineControlWorker (std::function<void (int)> handler)
    : handleCommand (std::move (handler))
{
}

MachineControlWorker::~MachineControlWorker() = default;

void MachineControlWorker::post (int command) noexcept
{
    {
        // The write is finished (the scope ends) before the job is asked for.
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            ++dropped;
            return;
        }
        // The single slot granted lies in whichever of the two blocks is non-empty.
        commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    }
    job.request();
}

void MachineControlWorker::handlePosted()
{
    // Loops until the FIFO is empty, so one run handles every command posted before it.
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
