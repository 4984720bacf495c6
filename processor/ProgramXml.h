#pragma once

#include <juce_core/juce_core.h>

/** Names and small helpers of the program XML shared by the bank file, single-program
    documents and the host state. Element and attribute names are compared exactly. */
namespace ProgramXml
{
    constexpr const char* programTag = "Program";
    constexpr const char* parameterTag = "Parameter";

    /** True when the element's tag is exactly this name (the framework's own tag test
        ignores letter case). */
    bool hasTag (const juce::XmlElement& element, const juce::String& tag);

    /** The first child element with exactly this tag, or nullptr. */
    juce::XmlElement* firstChildWithTag (const juce::XmlElement& parent, const juce::String& tag);

    /** The text of the element in the bank text format: the framework's default format
        (UTF-8 declaration, empty line, two-space indentation, attribute wrap at 60
        characters, CR LF line ends), always a well-formed document (see makeWritable). */
    juce::String toBankText (const juce::XmlElement& element);

    /** The text with every character that an XML document cannot hold replaced by U+FFFD:
        control characters but tab, line feed and carriage return, surrogates, U+FFFE,
        U+FFFF and numbers past U+10FFFF. Written out, such a character would become a
        reference (such as "&#1;") that every XML reader but the framework's refuses. */
    juce::String writableText (const juce::String& text);

    /** False when the element or anything in it holds such a character, or an attribute
        name given twice (which XML readers refuse as well). */
    bool isWritable (const juce::XmlElement& element);

    /** Replaces those characters, in the element and everything in it, and keeps the
        first of an attribute given twice (the one the program reads). */
    void makeWritable (juce::XmlElement& element);

    /** Text of one character per byte (ISO 8859-1), read up to the first zero byte and
        never past maxBytes. */
    juce::String textFromBytes (const void* bytes, size_t maxBytes);

    /** A stored value as it may reach a parameter: false for values that are never
        applied (negative or not finite); otherwise the value limited to 0..1. */
    bool sanitiseValue (double stored, float& value);

    /** A row's "Value" as the organ applies it (0 when the row has none), narrowed to a
        float: false for a text that is not a number, a number that is not finite, and a
        negative one. A value past 1 is taken as 1, and `clamped` (when given) says so. */
    bool readValue (const juce::XmlElement& row, float& value, bool* clamped = nullptr);

    /** A whole number written as one ("12", "-1", surrounding blanks allowed); false for
        any other text, and for one past a 32-bit integer. */
    bool readWholeNumber (const juce::String& text, int& number);
}
