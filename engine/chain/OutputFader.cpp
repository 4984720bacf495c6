#include "engine/chain/OutputFader.h"

OutputFader::OutputFader (float sampleRate)
    : step (1.0f / (0.05f * sampleRate)),
      countdownStart ((int) (0.05f * sampleRate))
{
}

void OutputFader::queueDeferredAction (const DeferredSwitch& action) noexcept
{
    {
        const juce::SpinLock::ScopedLockType lock (queueLock);
        const int n = numQueued.load();
        if (n >= capacity)
        {
            ++numDropped;
        }
        else
        {
            queue[(size_t) ((queueStart + n) % capacity)] = action;
            numQueued.store (n + 1);
        }
    }
    countdown.store (countdownStart);
}

void OutputFader::runQueue() noexcept
{
    // The queue is emptied at silence. If a producer holds the lock right now, the gain
    // stays at 0 and the next sample tries again.
    const juce::SpinLock::ScopedTryLockType lock (queueLock);
    if (! lock.isLocked())
        return;

    while (numQueued.load() > 0)
    {
        const auto action = queue[(size_t) queueStart];
        queueStart = (queueStart + 1) % capacity;
        numQueued.store (numQueued.load() - 1);
        if (onSwitch)
            onSwitch (action);
    }
    queueRunPending = false;
    state = 0;
}

void OutputFader::process (float& left, float& right) noexcept
{
    if (state == 0)
    {
        if (gain < 1.0f)
            gain += step;
    }
    else if (queueRunPending || gain <= 0.0f)
    {
        gain = 0.0f;
        queueRunPending = true;
        runQueue();
    }
    else
    {
        gain -= step;
    }

    left *= gain;
    right *= gain;

    int c = countdown.load();
    while (c > 0 && ! countdown.compare_exchange_weak (c, c - 1))
    {
    }
    if (c > 0 && c - 1 == 1 && numQueued.load() > 0)
        state = 1;
}
