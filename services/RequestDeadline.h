#pragma once

#include <juce_core/juce_core.h>

/** The overall deadline of one web request. The network library only bounds the
    connection and a stall below 100 bytes a second, so a server that trickles its reply
    a little faster would hold the request for as long as it likes. While a
    RequestDeadline exists, a watcher cancels the stream when the deadline passes, or as
    soon as the thread that made the request is asked to stop; the blocked connect or
    read then returns with an error.

    Declare it after the stream it watches, so that it stops watching first. */
class RequestDeadline : private juce::Thread
{
public:
    RequestDeadline (juce::WebInputStream& stream, int deadlineMs);
    ~RequestDeadline() override;

    /** True when the watcher cancelled the stream. */
    bool cancelledTheRequest() const noexcept { return cancelled.load(); }

    /** How often the watcher looks at the requesting thread. */
    static constexpr int pollMs = 20;

private:
    void run() override;

    juce::WebInputStream& stream;
    juce::Thread* const requester;
    const juce::uint32 deadline;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (RequestDeadline)
};
