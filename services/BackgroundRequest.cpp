/*
 * Runs one blocking request on a thread started at construction and hands its reply, stored under
 * replyLock, to the completion on the message thread through an async update.
 */
#include "services/BackgroundRequest.h"

BackgroundRequest::BackgroundRequest (std::function<juce::String()> r, std::function<void (const juce::String&)> c)
    : juce::Thread ("BackgroundRequest"), request (std::move (r)), completion (std::move (c))
{
    startThread();
}

BackgroundRequest::~BackgroundRequest()
{
    stopThread (-1);
    // Drops a delivery already queued, so the completion never runs after destruction.
    cancelPendingUpdate();
}

void BackgroundRequest::run()
{
    const auto answer = request();
    {
        const juce::ScopedLock sl (replyLock);
        reply = answer;
    }
    if (! threadShouldExit())
        triggerAsyncUpdate();
}

void BackgroundRequest::handleAsyncUpdate()
{
    juce::String answer;
    {
        const juce::ScopedLock sl (replyLock);
        answer = reply;
    }
    pending = false;
    if (completion != nullptr)
        completion (answer);
}
