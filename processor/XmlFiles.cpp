/*
 * Formats elements as document text and writes text files with CRLF line ends through
 * SafeFile::replaceWithData.
 */
#include "processor/XmlFiles.h"
#include "processor/SafeFile.h"

namespace XmlFiles
{
juce::String toDocumentText (const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;   // declaration, 2 spaces, wrap 60, CRLF
    return root.toString (format);
}

juce::String withCrLf (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 64);

    // Tracking the previous character keeps an existing CRLF as it is, so "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\n' && previous != '\r')
            result << "\r\n";
        else
            result += c;
        previous = c;
    }
    return result;
}

bool replaceFileText (const juce::File& file, const juce::String& text)
{
    // A default-constructed File has no path, so it is refused before any folder is created.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto converted = withCrLf (text);
    return SafeFile::replaceWithData (file, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
}
} // namespace XmlFiles
