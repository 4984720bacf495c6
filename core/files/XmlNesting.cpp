#include "core/files/UserFiles.h"

namespace
{
/** The framework's XML parser, followed step by step without building anything: where it
    moves its read position, where it descends into an element's children and where it
    returns. A scan of its own (quotes here, brackets there) is what a hostile document
    fools: an unbalanced quote, a closing tag with a quote in it, or an unknown entity
    whose "name" holds a whole run of tags (the parser reads such a name as elements)
    hides nesting from any reading but the parser's own. Every step here is the parser's
    step on the same characters, with the same character classes; only the element nesting
    is kept (as a counter, so that no depth overflows this scan), and a step the parser
    would take past the end of the text is noted instead of taken.

    Where the parser would never end (it comes back to where it started a turn without
    having read anything), that is noted and the walk ends.

    Entities are read as they are without a document type declaration: a document that has
    one is refused before it is parsed (its entities can expand without end). */
class ParserWalk
{
public:
    explicit ParserWalk (const juce::String& textToRead) : text (textToRead) {}

    UserFiles::XmlScan run()
    {
        input = text.getCharPointer();

        if (! input.isEmpty() && readHeader() && readDocumentType())
            readElements (false);

        scan.documentType = text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
        return scan;
    }

private:
    using Pointer = juce::String::CharPointerType;

    enum class Head
    {
        none,      // no element here: the parser returns nothing
        element,   // an element without children (or one the parser gave up on)
        opened     // an element whose children the parser now reads
    };

    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        // The parser's own classes: ASCII letters, digits and "_-:.", nothing from 128 to
        // 159, and any letter or digit above.
        if (c < 160)
            return c < 128
                && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '_' || c == '-' || c == ':' || c == '.');

        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    static Pointer endOfToken (Pointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    /** One step forward where the parser takes it whatever stands there. */
    void stepOver()
    {
        if (input.isEmpty())
            scan.pastEnd = true;   // the parser would go on reading beyond the text
        else
            ++input;
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    input += close + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const auto close = input.indexOf (juce::CharPointer_ASCII ("?>"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    input += close + 2;
                    continue;
                }
            }

            return;
        }
    }

    bool readHeader()
    {
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }
        return true;
    }

    bool readDocumentType()
    {
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            input += 9;
            for (int open = 1; open > 0;)
            {
                const auto c = readNextChar();
                if (outOfData)
                    return false;
                if (c == '<')
                    ++open;
                else if (c == '>')
                    --open;
            }
        }
        return true;
    }

    /** An entity, as the parser reads one; `value` is what it stands for when that can
        start with a tag (an unknown entity stands for its own name). */
    void readEntity (juce::String& value)
    {
        ++input;   // the ampersand

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)        input += 4;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)  input += 5;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)  input += 5;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)    input += 3;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)    input += 3;
        else if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;
                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;
                    ++input;
                }
                // Past what should be the semicolon, whatever it is: at the end of the
                // text that is beyond it.
                stepOver();
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;
                for (;;)
                {
                    const auto c = input[0];
                    if (c == 0)
                        return;
                    if (c == ';' || ++numChars > 12)
                        break;
                    ++input;
                }
                ++input;
            }
        }
        else
        {
            const auto nameStart = input;
            const auto semicolon = input.indexOf ((juce::juce_wchar) ';');

            if (semicolon < 0)
            {
                outOfData = true;
            }
            else
            {
                input += semicolon + 1;
                value = juce::String (nameStart, (size_t) semicolon);
            }
        }
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();
            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                juce::String ignored;
                readEntity (ignored);
                continue;
            }

            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    ++input;
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++input;
            }
        }
    }

    /** An element's start, up to where the parser returns it or reads its children. */
    Head readElementHead()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Head::none;

        ++input;
        auto end = endOfToken (input);

        if (end == input)
        {
            skipNextWhiteSpace();
            end = endOfToken (input);
            if (end == input)
                return Head::none;
        }

        input = end;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Head::element;
            }

            if (c == '>')
            {
                ++input;
                return Head::opened;
            }

            if (! isIdentifierChar (c))
                return Head::element;

            input = endOfToken (input);
            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return Head::element;

            skipNextWhiteSpace();
            const auto next = *input;

            if (next != '"' && next != '\'')
                return Head::element;

            readQuotedString();
        }
    }

    enum class Step
    {
        levelEnds,     // the children of this level end: the parser returns from it
        nextChild,     // the loop over children goes on
        childElement   // an element starts here
    };

    /** One turn of the parser's loop over an element's children. */
    Step readChildStep()
    {
        const auto beforeWhiteSpace = input;
        skipNextWhiteSpace();

        if (outOfData)
            return Step::levelEnds;

        if (*input == '<')
        {
            const auto next = input[1];

            if (next == '/')
            {
                const auto close = input.indexOf ((juce::juce_wchar) '>');
                if (close >= 0)
                    input += close + 1;
                return Step::levelEnds;
            }

            if (next == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;
                for (;;)
                {
                    const auto c = *input;
                    if (c == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    if (c == ']' && input[1] == ']' && input[2] == '>')
                    {
                        input += 3;
                        break;
                    }
                    ++input;
                }
                return Step::nextChild;
            }

            return Step::childElement;
        }

        // Text, up to the next tag.
        input = beforeWhiteSpace;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return Step::levelEnds;
                    }
                    input += close + 3;
                    continue;
                }

                // Back where this turn began without having read anything (a processing
                // instruction before text: the turn skips it, the text does not): the
                // parser would take this same turn for ever.
                if (input == beforeWhiteSpace)
                {
                    scan.endless = true;
                    outOfData = true;
                    return Step::levelEnds;
                }
                return Step::nextChild;
            }

            if (c == 0)
            {
                outOfData = true;
                return Step::levelEnds;
            }

            if (c == '&')
            {
                juce::String value;
                readEntity (value);

                if (value.startsWithChar ('<') && value[1] != 0)
                    readEntityElements (value);
                continue;
            }

            for (;; ++input)
            {
                auto character = *input;

                if (character == '\r')
                {
                    character = '\n';
                    if (input[1] == '\n')
                        continue;
                }

                if (character == '<' || character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    return Step::levelEnds;
                }
            }
        }
    }

    /** The elements the parser reads out of an entity's text, at the level of the text
        that holds the entity, before it reads on where it was. */
    void readEntityElements (const juce::String& value)
    {
        // An entity's text holds no semicolon, so none holds another such entity; the
        // bound only keeps this walk finite whatever happens.
        if (entityLevels >= 4)
        {
            scan.pastEnd = true;
            return;
        }

        const auto savedInput = input;
        const auto savedOutOfData = outOfData;
        input = value.getCharPointer();
        outOfData = false;

        ++entityLevels;
        readElements (true);
        --entityLevels;

        input = savedInput;
        outOfData = savedOutOfData;
    }

    /** Elements as the parser reads them from this level: one (the document's root), or
        one after another while there are any (an entity's text). The levels below are
        followed with a counter, not by recursion. */
    void readElements (bool whileThereAreAny)
    {
        const int base = depth;
        auto head = readElementHead();

        for (;;)
        {
            if (head == Head::opened)
            {
                ++depth;
                scan.depth = juce::jmax (scan.depth, depth);
            }
            else if (depth == base)
            {
                if (! whileThereAreAny || head == Head::none)
                    return;
                head = readElementHead();
                continue;
            }
            else if (head == Head::none)
            {
                // No child element where one started: the loop over this level's
                // children ends, and with it the element that holds them.
                --depth;
                head = Head::element;
                continue;
            }

            // Inside the children of the level `depth`.
            const auto step = readChildStep();

            if (step == Step::childElement)
            {
                head = readElementHead();
            }
            else if (step == Step::levelEnds)
            {
                --depth;
                head = Head::element;
            }
            else
            {
                head = Head::element;   // goes on with the next child of this level
            }
        }
    }

    const juce::String& text;
    Pointer input { nullptr };
    bool outOfData = false;
    int depth = 0;
    int entityLevels = 0;
    UserFiles::XmlScan scan;
};
} // namespace

namespace UserFiles
{
XmlScan scanXml (const juce::String& text)
{
    return ParserWalk (text).run();
}

int xmlNestingDepth (const juce::String& text)
{
    return scanXml (text).depth;
}

int xmlNestingDepth (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return 0;
    return xmlNestingDepth (decode (utf8, numBytes));
}
} // namespace UserFiles
