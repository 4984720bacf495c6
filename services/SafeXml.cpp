/*
 * Every entry point runs the cheap nesting scan before the recursive parser sees any text, so a
 * deep document never reaches it. parseFile reads through readDocumentText, which also applies the
 * regular-file size cap, and then shares parseChecked with the two text overloads. A reason is
 * written only when the caller passes somewhere to put it.
 */
#include "services/SafeXml.h"
#include "core/RegularFile.h"
#include "services/XmlNesting.h"

namespace SafeXml
{
    namespace
    {
        // Lets every caller pass nullptr when it does not want the reason.
        void setProblem (juce::String* problem, const juce::String& text)
        {
            if (problem != nullptr)
                *problem = text;
        }

        std::unique_ptr<juce::XmlElement> parseChecked (const juce::String& text, juce::String* problem)
        {
            juce::XmlDocument document (text);
            auto root = document.getDocumentElement();
            // The parser's own error text is not passed on; the caller gets this one fixed phrase.
            if (root == nullptr)
                setProblem (problem, "is not a well-formed document");
            return root;
        }
    }

    std::unique_ptr<juce::XmlElement> parseText (const char* utf8, size_t numBytes, juce::String* problem)
    {
        // The raw bytes are scanned before any String is built, so a refused document is never
        // converted.
        if (xmlNestingDepth (utf8, numBytes) > maxNesting)
        {
            setProblem (problem, "is nested too deeply");
            return {};
        }
        return parseChecked (juce::String::fromUTF8 (utf8, (int) numBytes), problem);
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String* problem)
    {
        if (xmlNestingDepth (text) > maxNesting)
        {
            setProblem (problem, "is nested too deeply");
            return {};
        }
        return parseChecked (text, problem);
    }

    bool readDocumentText (const juce::File& file, juce::String& text, juce::String* problem)
    {
        const auto outcome = RegularFile::readText (file, text, maxFileBytes);
        if (outcome != RegularFile::Outcome::ok)
        {
            setProblem (problem, RegularFile::describe (outcome));
            return false;
        }
        if (xmlNestingDepth (text) > maxNesting)
        {
            // Cleared, so a caller that ignores the false result is not left holding the refused
            // text.
            text.clear();
            setProblem (problem, "is nested too deeply");
            return false;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String* problem)
    {
        juce::String text;
        if (! readDocumentText (file, text, problem))
            return {};
        return parseChecked (text, problem);
    }
}
