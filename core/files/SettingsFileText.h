#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace UserFiles
{
/** The text of a properties document ("PROPERTIES" with one "VALUE" per pair, the value
    in "val" or, when it is a document itself, as a child element), byte for byte as the
    framework's XML writer writes that tree in its default format: the UTF-8 declaration,
    an empty line, two-space indentation, attributes wrapped after 60 characters, CR LF.

    Written straight from the pairs: building the tree first cost a heap block per
    element and attribute, and the framework's writer puts each byte into its stream on
    its own, several times the work of the rest of a save. A value is parsed only when it
    may be a document (its first character after blanks is "<"); such a value's element
    is written by the framework's writer itself. */
std::string propertiesDocumentText (const juce::StringPairArray& pairs, const char* rootTag);
} // namespace UserFiles
