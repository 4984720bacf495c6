#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** Syntax colouring of the script editor: JavaScript tokens, with the script object's
    methods coloured as keywords. */
class JavascriptTokeniser : public juce::CodeTokeniser
{
public:
    enum TokenType
    {
        tokenType_error = 0,
        tokenType_comment,
        tokenType_keyword,
        tokenType_operator,
        tokenType_identifier,
        tokenType_integer,
        tokenType_float,
        tokenType_string,
        tokenType_bracket,
        tokenType_punctuation
    };

    JavascriptTokeniser();
    ~JavascriptTokeniser() override;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    /** True for the words coloured as keywords (2 to 16 characters, from a fixed list). */
    static bool isKeyword (const juce::String& identifier);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JavascriptTokeniser)
};
