#include "core/files/UserFiles.h"

namespace UserFiles
{
    namespace
    {
        void setProblem (juce::String* problem, const juce::String& text)
        {
            if (problem != nullptr)
                *problem = text;
        }

        std::unique_ptr<juce::XmlElement> parseChecked (const juce::String& text, juce::String* problem)
        {
            juce::XmlDocument document (text);
            auto root = document.getDocumentElement();
            if (root == nullptr)
                setProblem (problem, "is not a well-formed document");
            return root;
        }
    }

    std::unique_ptr<juce::XmlElement> parseXml (const char* utf8, size_t numBytes, juce::String* problem)
    {
        if (xmlNestingDepth (utf8, numBytes) > maxNesting)
        {
            setProblem (problem, "is nested too deeply");
            return {};
        }
        return parseChecked (juce::String::fromUTF8 (utf8, (int) numBytes), problem);
    }

    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String* problem)
    {
        if (xmlNestingDepth (text) > maxNesting)
        {
            setProblem (problem, "is nested too deeply");
            return {};
        }
        return parseChecked (text, problem);
    }

    bool readXmlDocumentText (const juce::File& file, juce::String& text, juce::String* problem)
    {
        const auto outcome = readText (file, text, maxFileBytes);
        if (outcome != Outcome::ok)
        {
            setProblem (problem, describe (outcome));
            return false;
        }
        if (xmlNestingDepth (text) > maxNesting)
        {
            text.clear();
            setProblem (problem, "is nested too deeply");
            return false;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* problem)
    {
        juce::String text;
        if (! readXmlDocumentText (file, text, problem))
            return {};
        return parseChecked (text, problem);
    }

    std::unique_ptr<juce::XmlElement> parseDecodedXmlFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        const auto text = readDecodedText (file);
        return text.isEmpty() ? nullptr : parseXml (text);   // refused when nested too deeply
    }
}
