/*
 * Turns text and files into parsed documents, giving back either a tree that passed every check or
 * nullptr with a reason. Every parsing entry ends in parseChecked, which runs XmlReader once and
 * then tests its scan and its limits in a fixed order, so the first fault found is the one
 * reported. The file entries read through readText under maxFileBytes first, so a missing,
 * irregular or oversized file gets describe's phrase and is never parsed.
 */
#include "core/files/UserFiles.h"
#include "core/files/XmlReader.h"

#include <limits>

namespace UserFiles
{
    namespace
    {
        void setProblem (juce::String* problem, const juce::String& text)
        {
            if (problem != nullptr)
                *problem = text;
        }

        // The order of the tests decides which reason a text with several faults gets: a document
        // type before depth, depth before ill-formedness.
        juce::String refusalOf (const XmlScan& scan)
        {
            // None of our documents declares a type, and the framework's parser expands
            // the entities of such a declaration without end.
            if (scan.documentType)
                return "has a document type declaration";
            if (scan.depth > maxNesting)
                return "is nested too deeply";
            if (scan.pastEnd || scan.endless)
                return "is not a well-formed document";
            return {};
        }

        // The defaults switch every limit off: no child sink, no cut of values and no element cap.
        std::unique_ptr<juce::XmlElement> parseChecked (const juce::String& text, juce::String* problem,
                                                        const XmlReader::ChildSink& takeChild = {},
                                                        size_t mostValueBytes = std::numeric_limits<size_t>::max(),
                                                        int* valuesCut = nullptr,
                                                        size_t mostElements = std::numeric_limits<size_t>::max())
        {
            // One call yields both the scan and the tree; the count of cut values is handed on
            // even when the document is then refused.
            auto read = XmlReader::read (text, maxNesting, takeChild, mostValueBytes, mostElements);
            if (valuesCut != nullptr)
                *valuesCut = read.valuesCut;

            // A refusal from the scan outranks the reader's own limits, and a missing root is
            // reported only when nothing more specific applies.
            auto refusal = refusalOf (read.scan);
            if (refusal.isEmpty() && read.tooManyNames)
                refusal = "has more than " + juce::String (XmlReader::maxNames) + " different names";
            if (refusal.isEmpty() && read.tooManyElements)
                refusal = "has more than " + juce::String ((juce::uint64) mostElements) + " elements";
            if (refusal.isEmpty() && read.root == nullptr)
                refusal = "is not a well-formed document";

            // A root built before the refusal is dropped here; on success `problem` is left as it
            // was, not cleared.
            if (refusal.isNotEmpty())
            {
                setProblem (problem, refusal);
                return {};
            }
            return std::move (read.root);
        }
    }

    juce::String xmlRefusal (const juce::String& text)
    {
        return refusalOf (scanXml (text));
    }

    std::unique_ptr<juce::XmlElement> parseXml (const char* utf8, size_t numBytes, juce::String* problem)
    {
        // Decoded, never taken as UTF-8 on trust: a multi-byte sequence cut off by the
        // end of the bytes would be read on beyond them.
        return parseChecked (decode (utf8, numBytes), problem);
    }

    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String* problem)
    {
        return parseChecked (text, problem);
    }

    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String* problem,
                                                const std::function<void (std::unique_ptr<juce::XmlElement>)>& takeChild)
    {
        return parseChecked (text, problem, takeChild);
    }

    std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, juce::String* problem,
                                                       size_t mostValueBytes, int& valuesCut, size_t mostElements)
    {
        return parseChecked (text, problem, {}, mostValueBytes, &valuesCut, mostElements);
    }

    // The text is only scanned, never parsed, and is cleared on refusal so that no refused text
    // reaches the caller.
    bool readXmlDocumentText (const juce::File& file, juce::String& text, juce::String* problem)
    {
        const auto outcome = readText (file, text, maxFileBytes);
        if (outcome != Outcome::ok)
        {
            setProblem (problem, describe (outcome));
            return false;
        }

        const auto refusal = xmlRefusal (text);
        if (refusal.isNotEmpty())
        {
            text.clear();
            setProblem (problem, refusal);
            return false;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* problem)
    {
        juce::String text;
        const auto outcome = readText (file, text, maxFileBytes);
        if (outcome != Outcome::ok)
        {
            setProblem (problem, describe (outcome));
            return {};
        }
        return parseChecked (text, problem);
    }

    // A path that is no existing file, an unreadable file and an empty one all give nullptr
    // without a reason.
    std::unique_ptr<juce::XmlElement> parseDecodedXmlFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        const auto text = readDecodedText (file);
        return text.isEmpty() ? nullptr : parseXml (text);   // refused when the parser must not see it
    }
}
