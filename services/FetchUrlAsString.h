#pragma once

#include <juce_core/juce_core.h>

/** One HTTP GET on the calling thread, with a connection time-out of one second and an
    overall deadline: the reply body when the server answers with status 200, otherwise
    the error marker "***ERROR***" (no connection, any other status, a body too large to
    accept, a reply still incomplete at the deadline, or an address that is not http or
    https). When the calling thread is asked to stop, the request ends at once.
    Keeps no state; callable from any thread. */
juce::String fetchUrlAsString (const juce::String& url, int deadlineMs);

/** The same with the default deadline. */
juce::String fetchUrlAsString (const juce::String& url);

/** The longest a request may take, start to end, unless its caller says otherwise. */
constexpr int defaultFetchDeadlineMs = 15000;
