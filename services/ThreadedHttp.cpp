/*
 * The worker thread makes the request and posts its result as an action message to itself, so
 * onComplete runs on the message thread. The destructor cancels through activeStream under
 * streamLock, and run publishes that pointer only while its stream exists.
 */
#include "services/ThreadedHttp.h"

#include "core/ControlTable.h"
#include "services/HttpBody.h"
#include "services/MissingLibraries.h"
#include "services/RequestDeadline.h"

ThreadedHttp::ThreadedHttp (const juce::String& endpointUrl, std::function<void (const juce::String&)> completion,
                            const juce::String& requestBody, int deadline)
    : juce::Thread ("ThreadedHttp"),
      url (endpointUrl),
      body (requestBody),
      deadlineMs (deadline),
      onComplete (std::move (completion))
{
    addActionListener (this);
    startThread();
}

ThreadedHttp::~ThreadedHttp()
{
    // Removed first, so a result still queued is not delivered to this object while it is being
    // destroyed.
    removeActionListener (this);
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    // Half a second is the wait a user may notice; past it the cancelled transfer still
    // ends within its own time-out, and is awaited rather than killed.
    if (! waitForThreadToExit (500))
        waitForThreadToExit (-1);
}

void ThreadedHttp::run()
{
    // Every path that fails leaves the error marker as the result.
    auto result = juce::String (errorMarker);

    // Without the network library there is no request to make (the caller tells why).
    if (url.startsWith ("http") && MissingLibraries::networkRefusal().isEmpty())
    {
        const bool post = body.isNotEmpty();
        auto target = juce::URL (url);

        if (post)
            target = target.withPOSTData (body);

        juce::WebInputStream stream (target, post);
        stream.withConnectionTimeout (timeoutMs);
        const RequestDeadline watch (stream, deadlineMs);

        {
            const juce::ScopedLock sl (streamLock);
            // Checked under the lock: either the destructor finds the stream and cancels it, or
            // the stream is never published and the thread leaves without a message.
            if (threadShouldExit())
                return;
            activeStream = &stream;
        }

        if (stream.connect (nullptr) && ! stream.isError() && stream.getStatusCode() == 200)
        {
            juce::String reply;

            // The reply counts only when read to its end and not cut off by the deadline watcher.
            if (HttpBody::readAll (stream, reply, HttpBody::maxBodyBytes, [this] { return threadShouldExit(); })
                && ! watch.cancelledTheRequest())
                result = reply;
        }

        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    }

    // No message once destruction has begun.
    if (! threadShouldExit())
        sendActionMessage (result);
}

void ThreadedHttp::actionListenerCallback (const juce::String& message)
{
    if (onComplete != nullptr)
        onComplete (message);
}
