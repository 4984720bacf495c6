#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

/** One request that would block the message thread, run on a thread of its own: the
    request's reply is handed back to the completion on the message thread.

    Destroying it drops a reply that has not been delivered yet and asks the thread to
    stop, which ends a web request made through fetchUrlAsString at once; it then waits
    for the thread (a thread inside the network library is never killed). */
class BackgroundRequest : private juce::Thread,
                          private juce::AsyncUpdater
{
public:
    BackgroundRequest (std::function<juce::String()> request, std::function<void (const juce::String&)> completion);
    ~BackgroundRequest() override;

    /** True until the completion has been called. */
    bool isPending() const noexcept { return pending; }

private:
    void run() override;
    void handleAsyncUpdate() override;

    std::function<juce::String()> request;
    std::function<void (const juce::String&)> completion;
    juce::CriticalSection replyLock;
    juce::String reply;
    bool pending = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundRequest)
};
