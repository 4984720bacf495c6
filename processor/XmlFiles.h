#pragma once

#include <juce_core/juce_core.h>

/** The program's conventions for the XML files it writes: the UTF-8 declaration, an
    empty line, two-space indentation, attributes wrapped at 60 columns, CRLF line ends;
    files replaced atomically through a temporary file in the same folder. */
namespace XmlFiles
{
    /** The document text of an element in the program's XML format. */
    juce::String toDocumentText (const juce::XmlElement& root);

    /** Creates the parent folder when needed and replaces the file's content with the
        text, every lone line feed written as CRLF, through a temporary file that then
        replaces the target. False when the folder or the file cannot be written. */
    bool replaceFileText (const juce::File& file, const juce::String& text);

    /** The text with every line feed not already preceded by a carriage return turned
        into CRLF. */
    juce::String withCrLf (const juce::String& text);
}
