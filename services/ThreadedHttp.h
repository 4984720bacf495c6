#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

/** One request to the preset exchange on a thread of its own: a POST of the body when it is
    not empty (a GET otherwise), with a connection time-out of two seconds and an overall
    deadline. The reply body (status 200) or the error marker (also for a request still
    unfinished at the deadline) reaches the completion callback on the message thread.

    The request starts at construction. Destroying it cancels the transfer and waits for the
    thread; a thread is never killed while the network library works inside it.
*/
class ThreadedHttp : public juce::Thread,
                     public juce::ActionBroadcaster,
                     public juce::ActionListener
{
public:
    ThreadedHttp (const juce::String& endpointUrl, std::function<void (const juce::String&)> completion,
                  const juce::String& requestBody, int deadlineMs = defaultDeadlineMs);
    ~ThreadedHttp() override;

    void run() override;
    void actionListenerCallback (const juce::String& message) override;

    const juce::String url;
    const juce::String body;
    int timeoutMs = 2000;
    /** The longest the whole request may take, from the start to the end of the reply. */
    const int deadlineMs;
    static constexpr int defaultDeadlineMs = 30000;
    std::function<void (const juce::String&)> onComplete;

private:
    juce::WebInputStream* activeStream = nullptr;
    juce::CriticalSection streamLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedHttp)
};
