#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** The value syntax of layout attributes. Each reader takes the attribute's text; the
    element helpers give the default when the attribute is absent, and read a present but
    empty value as the syntax says (transparent black, false, 0). */
namespace LayoutValues
{
    /** Every hexadecimal digit of the text, read as one number; its low 32 bits are
        alpha, red, green, blue. Other characters ("0x", "#") are skipped; an empty text
        is transparent black. */
    juce::Colour parseColour (const juce::String& text);

    /** True when the first non-blank character is 1, t, T, y or Y. */
    bool parseBool (const juce::String& text);

    /** Optional blanks, an optional minus sign, decimal digits; reading stops at the
        first other character, so "+5" and "x" read as 0. Clamped to the int range. */
    int parseInt (const juce::String& text);

    /** A decimal number with optional sign, fraction and exponent; 0 when it does not
        parse or is not finite. */
    double parseReal (const juce::String& text);

    /** The resource name of a file name: "." becomes "_", "-" is dropped. */
    juce::String resourceName (const juce::String& fileName);

    /** Words separated by blanks, newlines, carriage returns or tabs; double quotes group.
        Two adjacent separators, or one at either end, give an empty word. */
    juce::StringArray splitWords (const juce::String& text);

    juce::Colour colour (const juce::XmlElement& e, const char* name, juce::uint32 fallback);
    bool boolean (const juce::XmlElement& e, const char* name, bool fallback);
    int integer (const juce::XmlElement& e, const char* name, int fallback);
    double real (const juce::XmlElement& e, const char* name, double fallback);
    juce::String text (const juce::XmlElement& e, const char* name, const juce::String& fallback = {});
}
