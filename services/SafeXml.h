#pragma once

#include <juce_core/juce_core.h>

/** Parsing XML that comes from a file, a host or a peer. The framework's parser recurses
    once per element level, so a document nested thousands of levels deep overflows the
    stack: such a document is refused by a cheap scan before it is parsed. Files are read
    only when they are regular files within a size cap (see RegularFile). Documents are
    parsed from their text, so no external entity is ever fetched. */
namespace SafeXml
{
    /** Deeper than any document of ours, far below what overflows a host thread's stack. */
    constexpr int maxNesting = 64;
    /** Larger than any settings file or bank of ours. */
    constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

    /** The parsed document, or nullptr with the reason in `problem` (when given). */
    std::unique_ptr<juce::XmlElement> parseText (const char* utf8, size_t numBytes, juce::String* problem = nullptr);
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String* problem = nullptr);

    /** The parsed file, or nullptr with the reason in `problem`: missing, not a regular
        file, too large, too deeply nested or not well-formed. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String* problem = nullptr);

    /** The file's text when it is a regular file within the cap and its nesting is
        within `maxNesting`; false (with the reason) otherwise. */
    bool readDocumentText (const juce::File& file, juce::String& text, juce::String* problem = nullptr);
}
