/*
 * Hands UserFiles the XML reader's scan of a text, and the deepest element nesting that scan
 * finds; a null byte pointer counts as depth zero.
 */
#include "core/files/UserFiles.h"
#include "core/files/XmlReader.h"

namespace UserFiles
{
XmlScan scanXml (const juce::String& text)
{
    return XmlReader::scan (text);
}

int xmlNestingDepth (const juce::String& text)
{
    return scanXml (text).depth;
}

int xmlNestingDepth (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return 0;
    return xmlNestingDepth (decode (utf8, numBytes));
}
} // namespace UserFiles
