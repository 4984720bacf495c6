/*
 * Splits script text into tokens for colouring in a code editor. `readNextToken` looks at the next
 * character, consumes one token and returns its type. Number literals, quoted strings and block
 * comments are read with JUCE's C++ tokeniser helpers, while words are checked through `isKeyword`
 * against a fixed list. `getDefaultColourScheme` gives one colour per token type.
 */
#include "miditools/scripts/JavascriptTokeniser.h"

namespace
{
using Functions = juce::CppTokeniserFunctions;

const char* const keywords[] = {
    "if", "do", "for", "new", "var", "ZW6", "log", "get", "add", "else", "null", "true", "this",
    "toCC", "break", "false", "while", "toInt", "return", "switch", "typeof", "update", "fromCC",
    "fromPB", "toChan", "default", "fromSYX", "fromRPN", "fromAft", "continue", "function",
    "replace", "fromChan", "withRange", "withToggle", "fromNote"
};

bool isIdentifierStart (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter (c) || c == '_' || c == '$';
}

bool isIdentifierBody (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '$';
}

int numberType (int cppType)
{
    if (cppType == juce::CPlusPlusCodeTokeniser::tokenType_float)
        return JavascriptTokeniser::tokenType_float;
    if (cppType == juce::CPlusPlusCodeTokeniser::tokenType_integer)
        return JavascriptTokeniser::tokenType_integer;
    return JavascriptTokeniser::tokenType_error;
}
}

JavascriptTokeniser::JavascriptTokeniser() = default;
JavascriptTokeniser::~JavascriptTokeniser() = default;

bool JavascriptTokeniser::isKeyword (const juce::String& identifier)
{
    const auto length = identifier.length();

    // This is a quick rejection, since no listed word is shorter than 2 or longer than 16
    // characters.
    if (length < 2 || length > 16)
        return false;

    for (auto* k : keywords)
        if (identifier == k)
            return true;

    return false;
}

int JavascriptTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
    const auto first = source.peekNextChar();

    switch (first)
    {
        // The iterator yields 0 at the end of the document.
        case 0:
            return tokenType_error;

        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
        case '.':
        {
            const auto type = numberType (Functions::parseNumber (source));

            // When no number parses, one character is skipped so the tokeniser still advances. A
            // lone '.', as in member access, counts as punctuation.
            if (type == tokenType_error)
            {
                source.skip();
                return first == '.' ? tokenType_punctuation : tokenType_error;
            }

            return type;
        }

        case ',': case ';': case ':':
            source.skip();
            return tokenType_punctuation;

        case '(': case ')': case '[': case ']': case '{': case '}':
            source.skip();
            return tokenType_bracket;

        case '"': case '\'':
            Functions::skipQuotedString (source);
            return tokenType_string;

        case '+':
            source.skip();
            Functions::skipIfNextCharMatches (source, '+', '=');
            return tokenType_operator;

        case '-':
        {
            source.skip();
            const auto next = source.peekNextChar();

            // A '-' directly before a digit or '.' starts a negative literal, so "-2.5" is one
            // float token. If parsing fails, the iterator goes back to just after the sign.
            if (juce::CharacterFunctions::isDigit (next) || next == '.')
            {
                const auto afterSign = source;
                const auto type = numberType (Functions::parseNumber (source));

                if (type != tokenType_error)
                    return type;

                source = afterSign;
            }

            // Otherwise the token is "-", "--" or "-=".
            Functions::skipIfNextCharMatches (source, '-', '=');
            return tokenType_operator;
        }

        case '*': case '%': case '=': case '!':
            source.skip();
            Functions::skipIfNextCharMatches (source, '=');
            return tokenType_operator;

        case '/':
        {
            source.skip();
            const auto next = source.peekNextChar();

            if (next == '/')
            {
                source.skipToEndOfLine();
                return tokenType_comment;
            }

            if (next == '*')
            {
                source.skip();
                Functions::skipComment (source);
                return tokenType_comment;
            }

            Functions::skipIfNextCharMatches (source, '=');
            return tokenType_operator;
        }

        case '?': case '~':
            source.skip();
            return tokenType_operator;

        case '<': case '>':
            source.skip();
            // Up to two repeats and then '=' cover "<", "<<", "<<=", ">>>" and ">>>=".
            Functions::skipIfNextCharMatches (source, first);
            Functions::skipIfNextCharMatches (source, first);
            Functions::skipIfNextCharMatches (source, '=');
            return tokenType_operator;

        case '&': case '^': case '|':
            source.skip();
            // The character may be doubled or followed by '=': "&&", "|=", "^=" and so on.
            Functions::skipIfNextCharMatches (source, first);
            Functions::skipIfNextCharMatches (source, '=');
            return tokenType_operator;

        default:
            break;
    }

    // Identifiers start with a letter, '_' or '$' and may continue with digits, so "$x1" is one
    // word.
    if (isIdentifierStart (first))
    {
        juce::String identifier;

        while (isIdentifierBody (source.peekNextChar()))
            identifier += juce::String::charToString (source.nextChar());

        return isKeyword (identifier) ? tokenType_keyword : tokenType_identifier;
    }

    // Any other character is consumed as one error token, so the editor never stalls on it.
    source.skip();
    return tokenType_error;
}

juce::CodeEditorComponent::ColourScheme JavascriptTokeniser::getDefaultColourScheme()
{
    struct Type { const char* name; juce::uint32 colour; };

    // The entries follow the order of TokenType, because the editor looks up a token's colour by
    // its type number.
    const Type types[] = {
        { "Error",       0xFFFF0000 },
        { "Comment",     0xFF90EE90 },
        { "Keyword",     0xFF39C3FF },
        { "Operator",    0xFFFFFFFF },
        { "Identifier",  0xFFFFFFFF },
        { "Integer",     0xFF20B2AA },
        { "Float",       0xFF20B2AA },
        { "String",      0xFFFFA500 },
        { "Bracket",     0xFFD3D3D3 },
        { "Punctuation", 0xFFFFFFFF },
    };

    juce::CodeEditorComponent::ColourScheme scheme;

    for (auto& t : types)
        scheme.set (t.name, juce::Colour (t.colour));

    return scheme;
}
