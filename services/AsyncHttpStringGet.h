#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

/** One HTTP GET on a worker thread whose reply reaches a function object on the message
    thread: the body for status 200, "Error " and the status for any other status, and
    "Error TIMEOUT" from a timer about two seconds after the start when nothing has
    arrived by then. A reply that comes after the time-out is still delivered, so the
    receiver may be called twice.

    When the network library cannot be had, nothing is sent and the text is
    refusedPrefix followed by why, a sentence for the user.

    The request starts at construction and cannot be restarted.
*/
class AsyncHttpStringGet : public juce::Thread,
                           public juce::ActionBroadcaster,
                           public juce::ActionListener,
                           public juce::Timer
{
public:
    AsyncHttpStringGet (const juce::String& urlToFetch, std::function<void (const juce::String&)> resultHandler);
    ~AsyncHttpStringGet() override;

    void run() override;
    void actionListenerCallback (const juce::String& message) override;
    void timerCallback() override;

    /** Receives the reply or an error text, on the message thread. */
    std::function<void (const juce::String&)> onResult;
    /** The address to fetch; read-only once the thread runs. */
    const juce::String url;
    /** The time-out of the whole request and of the connection, in seconds. */
    int timeoutSeconds = 2;
    /** Timer ticks since the start. */
    int ticks = 0;

    static constexpr const char* timeoutText = "Error TIMEOUT";
    /** Begins the text that tells why the network cannot be used at all. */
    static constexpr const char* refusedPrefix = "Error REFUSED ";

private:
    /** The stream being read, so that the destructor can cancel a transfer that would
        otherwise keep the thread alive. */
    juce::WebInputStream* activeStream = nullptr;
    juce::CriticalSection streamLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncHttpStringGet)
};
