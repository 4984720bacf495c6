#include "services/AsyncHttpStringGet.h"

#include "services/HttpBody.h"
#include "services/MissingLibraries.h"

AsyncHttpStringGet::AsyncHttpStringGet (const juce::String& urlToFetch,
                                        std::function<void (const juce::String&)> resultHandler)
    : juce::Thread ("AsyncHttpGet"),
      onResult (std::move (resultHandler)),
      url (urlToFetch)
{
    timeoutSeconds = 2;
    ticks = 0;
    addActionListener (this);
    startThread();
    startTimer (1000);
}

AsyncHttpStringGet::~AsyncHttpStringGet()
{
    stopTimer();
    removeActionListener (this);

    // The thread is asked to stop and its transfer cancelled, then awaited: a thread that
    // is killed while the network library works inside it could leave that library in a
    // broken state.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }
    stopThread (10000);
}

void AsyncHttpStringGet::run()
{
    if (url.isEmpty() || ! url.startsWith ("http"))
        return;

    // The network library is opened here, on the request's own thread, the first time
    // anything asks for the network; when it cannot be, the request is refused and says
    // why, rather than calling into a library that is not there.
    const auto refusal = MissingLibraries::networkRefusal();
    if (refusal.isNotEmpty())
    {
        if (! threadShouldExit())
            sendActionMessage (refusedPrefix + refusal);
        return;
    }

    juce::WebInputStream stream (juce::URL (url), false);
    stream.withConnectionTimeout (timeoutSeconds * 1000)
          .withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);
        if (threadShouldExit())
            return;
        activeStream = &stream;
    }

    const auto forget = [this]
    {
        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    };

    if (! stream.connect (nullptr) || stream.isError() || threadShouldExit())
    {
        forget();
        return;
    }

    const int status = stream.getStatusCode();

    if (status == 200)
    {
        juce::String body;
        const bool complete = HttpBody::readAll (stream, body, HttpBody::maxBodyBytes,
                                                 [this] { return threadShouldExit(); });
        forget();

        // A body that broke off or grew beyond the limit is no reply; the timer reports
        // the failure.
        if (complete && ! threadShouldExit())
            sendActionMessage (body);
        return;
    }

    forget();

    if (! threadShouldExit())
        sendActionMessage ("Error " + juce::String (status));
}

void AsyncHttpStringGet::actionListenerCallback (const juce::String& message)
{
    stopTimer();
    if (onResult != nullptr)
        onResult (message);
}

void AsyncHttpStringGet::timerCallback()
{
    ++ticks;
    if (ticks >= timeoutSeconds)
    {
        stopTimer();
        if (onResult != nullptr)
            onResult (timeoutText);
    }
}
