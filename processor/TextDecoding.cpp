#include "processor/TextDecoding.h"
#include "core/RegularFile.h"
#include "services/SafeXml.h"

#include <vector>

namespace TextDecoding
{
juce::String decode (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);

    if (numBytes == 0 || bytes == nullptr)
        return {};

    // A byte-order mark is not part of the text.
    if (numBytes >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    if (juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return juce::String::fromUTF8 (bytes, (int) numBytes);

    std::vector<juce::juce_wchar> characters;
    characters.reserve (numBytes + 1);

    for (size_t i = 0; i < numBytes; ++i)
        characters.push_back ((juce::juce_wchar) (juce::uint8) bytes[i]);

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

juce::String readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // Only a regular file within the cap: a link to a device would never end.
    if (RegularFile::read (file, bytes, SafeXml::maxFileBytes) != RegularFile::Outcome::ok)
        return {};

    return decode (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto text = readFile (file);
    return text.isEmpty() ? nullptr : SafeXml::parseText (text);   // refused when nested too deeply
}
}
