/*
 * Reads the text of layout attributes into colours, flags, integers, reals, resource names and
 * word lists. Each element helper first checks that the attribute exists and hands its text to the
 * matching reader, or returns the fallback when it is absent.
 */
#include "ui/layout/LayoutValues.h"

#include <cmath>
#include <limits>

namespace LayoutValues
{
    juce::Colour parseColour (const juce::String& text)
    {
        juce::uint32 value = 0;

        for (auto c : text)
        {
            // Eight digits give the full ARGB word, so "FF00FF00" is opaque green. Six digits such
            // as "FF0000" leave alpha at 0, and a ninth leading digit is shifted out, so
            // "123456789" reads 0x23456789.
            const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

            if (digit >= 0)
                value = (value << 4) | (juce::uint32) digit;   // only the last eight digits stay
        }

        return juce::Colour (value);
    }

    bool parseBool (const juce::String& text)
    {
        // An empty or all-blank text yields character 0 here, so it reads false.
        const auto first = text.trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    int parseInt (const juce::String& text)
    {
        auto p = text.getCharPointer();

        // Leading blanks are skipped, so "  -12px" reads -12.
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;

        const bool negative = *p == '-';

        if (negative)
            ++p;

        juce::int64 value = 0;

        while (*p >= '0' && *p <= '9')
        {
            value = value * 10 + (juce::int64) (*p - '0');
            // The cap at one past the int maximum stops the int64 from overflowing on long digit
            // runs and lets "-2147483648" reach the int minimum exactly. The final clamp brings a
            // positive cap back to 2147483647.
            value = std::min (value, (juce::int64) std::numeric_limits<int>::max() + 1);
            ++p;
        }

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   negative ? -value : value);
    }

    double parseReal (const juce::String& text)
    {
        const auto value = text.getDoubleValue();
        // Infinity and NaN, as from "1e999", fall back to 0.
        return std::isfinite (value) ? value : 0.0;
    }

    juce::String resourceName (const juce::String& fileName)
    {
        // For example, "knob-big.png" becomes "knobbig_png".
        return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
    }

    juce::StringArray splitWords (const juce::String& text)
    {
        juce::StringArray words;
        words.addTokens (text, " \n\r\t", "\"");
        return words;
    }

    juce::Colour colour (const juce::XmlElement& e, const char* name, juce::uint32 fallback)
    {
        return e.hasAttribute (name) ? parseColour (e.getStringAttribute (name)) : juce::Colour (fallback);
    }

    bool boolean (const juce::XmlElement& e, const char* name, bool fallback)
    {
        return e.hasAttribute (name) ? parseBool (e.getStringAttribute (name)) : fallback;
    }

    int integer (const juce::XmlElement& e, const char* name, int fallback)
    {
        return e.hasAttribute (name) ? parseInt (e.getStringAttribute (name)) : fallback;
    }

    double real (const juce::XmlElement& e, const char* name, double fallback)
    {
        return e.hasAttribute (name) ? parseReal (e.getStringAttribute (name)) : fallback;
    }

    juce::String text (const juce::XmlElement& e, const char* name, const juce::String& fallback)
    {
        return e.hasAttribute (name) ? e.getStringAttribute (name) : fallback;
    }
}
