#pragma once

#include <juce_core/juce_core.h>

/** Text of files written by hand or by older programs: UTF-8 when the bytes are valid
    UTF-8, otherwise one character per byte (ISO 8859-1), so that a name such as
    "Caf\xE9" reads as "Café" instead of turning into control characters. */
namespace TextDecoding
{
    juce::String decode (const void* data, size_t numBytes);

    /** The file's text decoded as above; empty when it cannot be read, is not a regular
        file or is larger than any document of ours. */
    juce::String readFile (const juce::File& file);

    /** The file parsed as XML after decoding; nullptr when it is missing, no XML or
        nested too deeply to parse safely. */
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);
}
