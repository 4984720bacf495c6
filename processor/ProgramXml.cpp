/*
 * Checks and repairs the text of XML elements so they can be written and read back, and reads
 * stored values and numbers strictly. A character an XML document may not hold (a control
 * character other than tab, line feed or return, a surrogate, 0xFFFE or 0xFFFF) becomes U+FFFD,
 * and a repeated attribute name keeps its first value. isWritable and makeWritable walk the tree
 * with one per-element test, so toBankText repairs only when that test finds something.
 */
#include "processor/ProgramXml.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <utility>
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
        if (isWritable (element))
            return element.toString();

        // The caller's element stays as it is; only a copy is repaired.
        juce::XmlElement copy (element);
        makeWritable (copy);
        return copy.toString();
    }

    namespace
    {
        bool isXmlCharacter (juce::juce_wchar c) noexcept
        {
            const auto u = (juce::uint32) c;
            return (u >= 0x20 && u <= 0xd7ff) || u == 0x09 || u == 0x0a || u == 0x0d
                || (u >= 0xe000 && u <= 0xfffd) || (u >= 0x10000 && u <= 0x10ffff);
        }

        bool isWritableText (const juce::String& text) noexcept
        {
            for (auto p = text.getCharPointer();;)
            {
                const auto c = p.getAndAdvance();
                if (c == 0)
                    return true;
                if (! isXmlCharacter (c))
                    return false;
            }
        }

        bool hasRepeatedAttribute (const juce::XmlElement& element)
        {
            const int count = element.getNumAttributes();
            // Compares every pair of names; an element with a repeated name is unwritable even
            // when every value is.
            for (int i = 1; i < count; ++i)
                for (int j = 0; j < i; ++j)
                    if (element.getAttributeName (i) == element.getAttributeName (j))
                        return true;
            return false;
        }

        bool isWritableHere (const juce::XmlElement& element)
        {
            if (element.isTextElement())
                return isWritableText (element.getText());

            for (int i = 0; i < element.getNumAttributes(); ++i)
                if (! isWritableText (element.getAttributeValue (i)))
                    return false;

            return ! hasRepeatedAttribute (element);
        }
    }

    juce::String writableText (const juce::String& text)
    {
        if (isWritableText (text))
            return text;

        juce::String result;
        result.preallocateBytes (text.getNumBytesAsUTF8() + 8);
        for (auto p = text.getCharPointer();;)
        {
            const auto c = p.getAndAdvance();
            if (c == 0)
                return result;
            // For example a name holding character 0x01 between 'a' and 'b' comes back as 'a',
            // U+FFFD, 'b'.
            result += isXmlCharacter (c) ? c : (juce::juce_wchar) 0xfffd;
        }
    }

    bool isWritable (const juce::XmlElement& element)
    {
        if (! isWritableHere (element))
            return false;

        for (auto* child : element.getChildIterator())
            if (! isWritable (*child))
                return false;

        return true;
    }

    void makeWritable (juce::XmlElement& element)
    {
        // Only an element that fails its own test is rewritten; children are walked either way, as
        // a writable parent may hold an unwritable child.
        if (! isWritableHere (element))
        {
            if (element.isTextElement())
            {
                element.setText (writableText (element.getText()));
            }
            else
            {
                // Put back one by one, each name once: setting a name already given
                // would replace the first value, which is the one the program reads.
                std::vector<std::pair<juce::String, juce::String>> attributes;
                for (int i = 0; i < element.getNumAttributes(); ++i)
                {
                    const auto& name = element.getAttributeName (i);
                    if (std::none_of (attributes.begin(), attributes.end(), [&] (const auto& a) { return a.first == name; }))
                        attributes.emplace_back (name, writableText (element.getAttributeValue (i)));
                }

                element.removeAllAttributes();
                for (const auto& [name, value] : attributes)
                    element.setAttribute (name, value);
            }
        }

        for (auto* child : element.getChildIterator())
            makeWritable (*child);
    }

    juce::String textFromBytes (const void* bytes, size_t maxBytes)
    {
        const auto* source = static_cast<const juce::uint8*> (bytes);
        std::vector<juce::juce_wchar> characters;

        // Each byte becomes the character of the same number, as ISO 8859-1 reads it: the UTF-8
        // bytes 0xC3 0xA9 give two characters, not one. Reading stops at a zero byte, at maxBytes,
        // or at once for a null pointer.
        for (size_t i = 0; source != nullptr && i < maxBytes && source[i] != 0; ++i)
            characters.push_back ((juce::juce_wchar) source[i]);

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    bool sanitiseValue (double stored, float& value)
    {
        // Narrowed before the tests: a double too large for a float becomes infinity and is
        // refused, NaN and negatives are refused, and anything above 1 is stored as 1.
        const auto narrowed = (float) stored;

        if (! std::isfinite (narrowed) || narrowed < 0.0f)
            return false;

        value = juce::jmin (1.0f, narrowed);
        return true;
    }

    bool readValue (const juce::XmlElement& row, float& value, bool* clamped)
    {
        if (clamped != nullptr)
            *clamped = false;

        const auto& stored = row.getStringAttribute ("Value");
        auto text = stored.getCharPointer().findEndOfWhitespace();

        double number = 0.0;
        // An empty or blank Value is read as 0 and accepted.
        if (! text.isEmpty())
        {
            // The framework's reading of an attribute as a number takes "abc" for 0 and
            // "0.5x" for 0.5: a damaged value would set its control to a value nobody
            // stored. The same reader, made to account for every character (it reads the
            // same way whatever the process's locale, as the writer writes).
            const auto start = text;
            number = juce::CharacterFunctions::readDoubleValue (text);
            // Refused when no character was read or anything but whitespace follows: ' 0.5 ' gives
            // 0.5, while '0.5x' and 'abc' are refused.
            if (text == start || ! text.findEndOfWhitespace().isEmpty())
                return false;
        }

        if (! sanitiseValue (number, value))
            return false;

        if (clamped != nullptr)
            *clamped = (float) number > 1.0f;
        return true;
    }

    bool readWholeNumber (const juce::String& text, int& number)
    {
        const auto trimmed = text.trim();
        const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
        // Only an optional '-' and at most ten digits after trimming, so '+5' and '1e3' are
        // refused and the value always fits the 64-bit reading below.
        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
            return false;

        const auto wide = trimmed.getLargeIntValue();
        // Ten digits can still overflow an int: '2147483648' is refused while '-2147483648' is
        // kept.
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return false;
        number = (int) wide;
        return true;
    }
}
