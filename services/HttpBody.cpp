/*
 * Copies a stream in 8 KiB chunks into a size-capped buffer, then into text.
 */
#include "services/HttpBody.h"

namespace HttpBody
{
bool readAll (juce::InputStream& stream, juce::String& text, int maxBytes,
              const std::function<bool()>& shouldStop)
{
    text.clear();

    const auto declared = stream.getTotalLength();
    // An unknown length reads as -1 and passes; only a declared oversize fails early.
    if (declared > (juce::int64) maxBytes)
        return false;

    juce::MemoryOutputStream body;
    char chunk[8192];

    while (! stream.isExhausted())
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        const auto got = stream.read (chunk, (int) sizeof (chunk));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // Checked before writing, so the buffer never exceeds maxBytes.
        if (body.getDataSize() + (size_t) got > (size_t) maxBytes)
            return false;

        body.write (chunk, (size_t) got);
    }

    // Exhaustion can follow a failed transfer, so a web stream's error state is checked last.
    if (auto* web = dynamic_cast<juce::WebInputStream*> (&stream))
        if (web->isError())
            return false;

    text = juce::String::createStringFromData (body.getData(), (int) body.getDataSize());
    return true;
}
}
