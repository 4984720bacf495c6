#include "processor/ProgramXml.h"

#include <cmath>
#include <vector>

namespace ProgramXml
{
    bool hasTag (const juce::XmlElement& element, const juce::String& tag)
    {
        return element.getTagName() == tag;
    }

    juce::XmlElement* firstChildWithTag (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (hasTag (*child, tag))
                return child;

        return nullptr;
    }

    juce::String toBankText (const juce::XmlElement& element)
    {
        return element.toString();
    }

    juce::String textFromBytes (const void* bytes, size_t maxBytes)
    {
        const auto* source = static_cast<const juce::uint8*> (bytes);
        std::vector<juce::juce_wchar> characters;

        for (size_t i = 0; source != nullptr && i < maxBytes && source[i] != 0; ++i)
            characters.push_back ((juce::juce_wchar) source[i]);

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    bool sanitiseValue (double stored, float& value)
    {
        const auto narrowed = (float) stored;

        if (! std::isfinite (narrowed) || narrowed < 0.0f)
            return false;

        value = juce::jmin (1.0f, narrowed);
        return true;
    }
}
