#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Reading a reply body from a web server that we do not trust: the body is read to its
    end but never beyond a fixed size, so a misbehaving or hostile server cannot make the
    program hold an unbounded amount of text. */
namespace HttpBody
{
/** The largest body accepted from a server: more than any notification list or file
    list the service sends. */
constexpr int maxBodyBytes = 8 * 1024 * 1024;

/** Reads the stream to its end into text. False when more than maxBytes arrive, when the
    stream reports an error, or when shouldStop (if given) asks to stop; text is then
    left empty. */
bool readAll (juce::InputStream& stream, juce::String& text, int maxBytes = maxBodyBytes,
              const std::function<bool()>& shouldStop = {});
}
