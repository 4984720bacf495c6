#pragma once

#include <juce_core/juce_core.h>

/** One HTTP GET on the calling thread, with a connection time-out of one second: the
    reply body when the server answers with status 200, otherwise the error marker
    "***ERROR***" (no connection, any other status, or a body too large to accept).
    Keeps no state; callable from any thread. */
juce::String fetchUrlAsString (const juce::String& url);
