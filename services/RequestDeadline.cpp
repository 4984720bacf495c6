#include "services/RequestDeadline.h"

RequestDeadline::RequestDeadline (juce::WebInputStream& s, int deadlineMs)
    : juce::Thread ("RequestDeadline"),
      stream (s),
      requester (juce::Thread::getCurrentThread()),
      deadline (juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, deadlineMs))
{
    startThread();
}

RequestDeadline::~RequestDeadline()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void RequestDeadline::run()
{
    while (! threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        const bool expired = (juce::int32) (deadline - now) <= 0;
        const bool abandoned = requester != nullptr && requester->threadShouldExit();

        if (expired || abandoned)
        {
            // The reading thread only holds the stream's own lock for short steps, so the
            // cancel waits for at most one of them.
            cancelled = true;
            stream.cancel();
            return;
        }

        wait (juce::jmin (pollMs, (int) (deadline - now)));
    }
}
