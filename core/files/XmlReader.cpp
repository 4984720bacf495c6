#include "core/files/XmlReader.h"
#include "core/files/AsciiBytes.h"
#include "core/files/XmlAttributeList.h"

#include <limits>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// This reader follows juce::XmlDocument of JUCE 7.0.5 step by step (juce_XmlDocument.cpp
// of that version: its reading of headers, entities, attributes, text, comments and
// sections, and the errors it notes and carries on after). The tests compare the two on
// thousands of documents, but only with the framework the program is built with: another
// version may read differently, and this reader must be checked against it (and changed
// where it differs) before the version here is changed.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "core/files/XmlReader.cpp follows juce::XmlDocument of JUCE 7.0.5 step by step: compare it with this "
               "version's parser (and run the XmlReader tests) before changing this check");

namespace
{
using Pointer = juce::String::CharPointerType;

bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    // The parser's own classes: ASCII letters, digits and "_-:.", nothing from 128 to 159,
    // and any letter or digit above.
    if (c < 160)
        return c < 128
            && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.');

    return juce::CharacterFunctions::isLetterOrDigit (c);
}

Pointer endOfToken (Pointer p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;
    return p;
}

/** One text the walk reads: the document, or the text of an entity that stands for
    elements. A search that found nothing is remembered: nothing follows any later place
    either, so no stretch of a text is searched twice for what it does not hold (the parser
    searches the rest of the text again at every "&" without a ";" after it).

    The text is valid UTF-8 (read and scan make sure of it), where every ASCII byte is a
    character of its own: a byte search finds what the parser's character search finds. */
class Source
{
public:
    enum Target { semicolon, tagEnd, commentEnd, instructionEnd, numTargets };

    /** Where the first `target` at or after `from` starts; a null pointer when none does. */
    Pointer find (Pointer from, Target target)
    {
        static constexpr const char* needles[numTargets] = { ";", ">", "-->", "?>" };

        const auto* start = from.getAddress();
        auto& nothing = nothingFrom[target];

        if (nothing != nullptr && start >= nothing)
            return Pointer (nullptr);

        if (const auto* found = std::strstr (start, needles[target]))
            return Pointer (const_cast<char*> (found));

        nothing = (nothing == nullptr) ? start : std::min (nothing, start);
        return Pointer (nullptr);
    }

private:
    const char* nothingFrom[numTargets] = {};
};

/** The framework's parser (juce::XmlDocument of JUCE 7.0.5, checked above), followed
    step by step: every move of its read position, every value it appends and
    every error it notes, on the same characters with the same character functions. Its
    recursion (an element's children, the elements an entity's text stands for) becomes a
    count of levels and a short stack of entity texts, so that no depth of a document
    reaches this program's stack.

    Building, the walk gives each element what the parser gives it, in the same order;
    children are gathered per level and handed over in one pass when the level ends.
    Scanning, it keeps only the depth and the reasons to refuse. */
class Walk
{
public:
    Walk (const juce::String& documentText, bool buildTree, int maxNesting, const XmlReader::ChildSink& sink = {},
          size_t mostValueBytes = std::numeric_limits<size_t>::max(),
          size_t mostElements = std::numeric_limits<size_t>::max())
        : text (documentText), building (buildTree), nestingLimit (maxNesting), takeChild (sink), valueLimit (mostValueBytes),
          elementLimit (mostElements)
    {
    }

    XmlReader::Result run()
    {
        scan.documentType = holdsDeclaration();

        // A document with a type declaration is refused before anything is read: the
        // parser expands its entities without end.
        if (! (building && scan.documentType))
            walk();

        XmlReader::Result result;
        result.scan = scan;
        result.tooManyNames = tooManyNames;
        result.tooManyElements = tooManyElements;
        result.valuesCut = valuesCut;

        if (building && ! scan.documentType && ! stopped && ! errorOccurred)
            result.root = std::move (root);

        return result;
    }

private:
    enum class Head
    {
        none,       // no element here: the parser returns nothing
        complete,   // an element without children (or one the parser gave up on)
        opened      // an element whose children the parser now reads
    };

    enum class Step
    {
        levelEnds,        // the children of this level end: the parser returns from it
        nextChild,        // the loop over children goes on
        childElement,     // an element starts here
        entityElements    // an entity's text stands for elements, read at this level
    };

    /** A level whose children are being read (kept only while building). */
    struct Level
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    /** The text of an entity that stands for elements, with what the walk was doing where
        the entity stood: the parser reads the elements, then goes on with the text. */
    struct EntityFrame
    {
        juce::String entityText;
        Source source;
        int depth = 0;
        Pointer savedInput { nullptr };
        bool savedOutOfData = false;
        Source* savedSource = nullptr;
        Pointer savedTurnStart { nullptr };
        std::string savedContent;
        bool savedContentUsed = false;
    };

    /** Whether the text holds "<!DOCTYPE" or "<!ENTITY" in any case: the words compared
        as the framework compares text ignoring case, at every "<!" of the text. */
    bool holdsDeclaration() const
    {
        for (const auto* p = std::strstr (text.toRawUTF8(), "<!"); p != nullptr; p = std::strstr (p + 2, "<!"))
        {
            const juce::CharPointer_UTF8 word (p + 2);
            if (word.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0
                || word.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("ENTITY"), 6) == 0)
                return true;
        }
        return false;
    }

    /** The parser's reading of a document: its header, its type declaration, then one
        element, the root, with everything inside it. */
    void walk()
    {
        input = text.getCharPointer();

        if (input.isEmpty() || ! readHeader() || ! readDocumentType())
            return;

        const auto head = readElementHead();
        if (stopped)
            return;

        if (head == Head::opened)
            openLevel();
        else
            root = std::move (headElement);

        while (depth > 0 && ! stopped)
            takeTurn();
    }

    //==============================================================================
    void stop() noexcept
    {
        stopped = true;
    }

    /** The parser's error flag: an error it carries on after clears it again. */
    void noteError (bool carryOn) noexcept
    {
        errorOccurred = ! carryOn;
    }

    /** One turn of the innermost loop: over the elements of an entity's text, or over the
        children of the innermost level. */
    void takeTurn()
    {
        if (! entities.empty() && entities.back().depth == depth)
        {
            const auto head = readElementHead();

            if (stopped)
                return;

            if (head == Head::none)
            {
                leaveEntity();
                take (readText());
            }
            else
            {
                takeHead (head);
            }
            return;
        }

        take (readChildStep());
    }

    void take (Step step)
    {
        if (stopped)
            return;

        switch (step)
        {
            case Step::levelEnds:
                closeLevel();
                break;
            case Step::nextChild:
                break;
            case Step::childElement:
            {
                const auto head = readElementHead();
                if (stopped)
                    return;
                // No element where a child started: the loop over this level's children
                // ends, and with it the element that holds them.
                if (head == Head::none)
                    closeLevel();
                else
                    takeHead (head);
                break;
            }
            case Step::entityElements:
                enterEntity();
                break;
        }
    }

    void takeHead (Head head)
    {
        if (head == Head::opened)
            openLevel();
        else
            attach (std::move (headElement));
    }

    void openLevel()
    {
        ++depth;
        scan.depth = juce::jmax (scan.depth, depth);

        if (! building)
            return;

        // Nothing deeper is ever built: the document is refused.
        if (depth > nestingLimit)
        {
            stop();
            return;
        }

        levels.push_back ({ std::move (headElement), {} });
    }

    void closeLevel()
    {
        --depth;

        if (! building)
            return;

        auto level = std::move (levels.back());
        levels.pop_back();

        // The children in document order, each put in front of those after it: one pass,
        // where appending one by one walks the list every time.
        for (auto child = level.children.rbegin(); child != level.children.rend(); ++child)
            level.element->prependChildElement (child->release());

        attach (std::move (level.element));
    }

    /** A finished element goes to the level that reads it, or is the document's root. */
    void attach (std::unique_ptr<juce::XmlElement> element)
    {
        if (! building || element == nullptr)
            return;

        if (levels.empty())
            root = std::move (element);
        else if (levels.size() == 1 && takeChild)
            takeChild (std::move (element));
        else
            levels.back().children.push_back (std::move (element));
    }

    void enterEntity()
    {
        // An entity's text holds no semicolon, so none holds another such entity; the
        // bound only keeps the walk finite whatever happens.
        if (entities.size() >= 4)
        {
            scan.pastEnd = true;
            stop();
            return;
        }

        entities.emplace_back();
        auto& frame = entities.back();
        frame.entityText = pendingEntity;
        frame.depth = depth;
        frame.savedInput = input;
        frame.savedOutOfData = outOfData;
        frame.savedSource = source;
        frame.savedTurnStart = turnStart;
        frame.savedContent = std::move (content);
        frame.savedContentUsed = contentUsed;

        keepAlive.push_back (frame.entityText);   // names in it are counted by their bytes
        input = frame.entityText.getCharPointer();
        outOfData = false;
        source = &frame.source;
    }

    void leaveEntity()
    {
        auto& frame = entities.back();
        input = frame.savedInput;
        outOfData = frame.savedOutOfData;
        source = frame.savedSource;
        turnStart = frame.savedTurnStart;
        content = std::move (frame.savedContent);
        contentUsed = frame.savedContentUsed;
        entities.pop_back();
    }

    /** A name the parser interns, as the parser interns it (in the framework's pool of
        names); each different name is looked up there once. Null (and the walk stops)
        past maxNames different ones, and while only scanning. */
    const juce::Identifier* intern (Pointer start, Pointer end)
    {
        if (! building)
            return nullptr;

        const std::string_view bytes (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
        auto found = names.find (bytes);

        if (found == names.end())
        {
            if ((int) names.size() >= XmlReader::maxNames)
            {
                tooManyNames = true;
                stop();
                return nullptr;
            }
            found = names.emplace (bytes, juce::Identifier (start, end)).first;
        }
        return &found->second;
    }

    //==============================================================================
    // The parser's steps.

    juce::juce_wchar readNextChar() noexcept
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
                    const auto close = source->find (input, Source::commentEnd);
                    if (close.getAddress() == nullptr)
                    {
                        outOfData = true;
                        return;
                    }
                    input = close + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const auto close = source->find (input, Source::instructionEnd);
                    if (close.getAddress() == nullptr)
                    {
                        outOfData = true;
                        return;
                    }
                    input = close + 2;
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
            const auto headerEnd = source->find (input, Source::instructionEnd);
            if (headerEnd.getAddress() == nullptr)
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

    static void appendCharacter (std::string& out, juce::juce_wchar c)
    {
        // As the parser's string appends it: nothing for a zero, otherwise its UTF-8 form
        // (whatever the number).
        if (c == 0)
            return;
        char bytes[8];
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        out.append (bytes, (size_t) (writer.getAddress() - bytes));
    }

    /** How many of an entity's bytes the parser's text gets. It writes the entity's
        string into a stream, which takes as many bytes as the string's characters need,
        counted up to the first that reads as zero: a reference to a number past U+10FFFF
        is stored as four bytes (F0 80 80 80 for U+400000) that can read so, and is then
        left out of an element's text, while an attribute's value keeps the bytes. */
    static size_t bytesStreamedOf (const std::string& entity)
    {
        return std::min (entity.size(), juce::CharPointer_UTF8::getBytesRequiredFor (juce::CharPointer_UTF8 (entity.c_str())));
    }

    static void appendText (std::string& out, Pointer start, Pointer end)
    {
        out.append (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
    }

    /** An entity, as the parser reads one: what it stands for goes to `out`. */
    void readEntity (std::string& out)
    {
        ++input;   // the ampersand

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)        { input += 4; out += '&'; }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)  { input += 5; out += '"'; }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)  { input += 5; out += '\''; }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)    { input += 3; out += '<'; }
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)    { input += 3; out += '>'; }
        else if (*input == '#')
        {
            // Unsigned, so that twelve digits of anything wrap as the parser's would.
            juce::uint64 code = 0;
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    const auto hexValue = juce::CharacterFunctions::getHexDigitValue (input[0]);

                    if (hexValue < 0 || ++numChars > 8)
                    {
                        noteError (true);
                        break;
                    }

                    code = (code << 4) | (juce::uint64) hexValue;
                    ++input;
                }

                // Past what should be the semicolon, whatever it is: at the end of the
                // text that is beyond it.
                if (input.isEmpty())
                {
                    scan.pastEnd = true;
                    stop();
                    return;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto firstChar = input[0];

                    if (firstChar == 0)
                    {
                        noteError (true);
                        return;
                    }

                    if (firstChar == ';')
                        break;

                    if (++numChars > 12)
                    {
                        noteError (true);
                        break;
                    }

                    code = code * 10 + (juce::uint64) (juce::int64) ((int) firstChar - '0');
                    ++input;
                }

                ++input;
            }
            else
            {
                noteError (true);
                out += '&';
                return;
            }

            appendCharacter (out, (juce::juce_wchar) (juce::int64) code);
        }
        else
        {
            // Any other name runs to the next semicolon and, with no declaration to look
            // it up in, stands for itself.
            const auto nameStart = input;
            const auto semicolon = source->find (input, Source::semicolon);

            if (semicolon.getAddress() == nullptr)
            {
                outOfData = true;
                out += '&';
            }
            else
            {
                input = semicolon + 1;
                noteError (true);
                appendText (out, nameStart, semicolon);
            }
        }
    }

    void readQuotedString (std::string* out)
    {
        std::string ignored;
        auto& value = out != nullptr ? *out : ignored;
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                readEntity (value);
                if (stopped)
                    return;
                if (out == nullptr)
                    value.clear();
                continue;
            }

            const auto start = input;

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    if (out != nullptr)
                        appendText (value, start, input);
                    ++input;
                    return;
                }

                if (character == '&')
                {
                    if (out != nullptr)
                        appendText (value, start, input);
                    break;
                }

                if (character == 0)
                {
                    noteError (false);
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    /** An element's start, up to where the parser returns it or reads its children; the
        element itself (when building) is left in headElement. */
    Head readElementHead()
    {
        headElement.reset();
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Head::none;

        ++input;
        auto end = endOfToken (input);

        if (end == input)
        {
            // No tag name, but a gap after the "<" is allowed before it.
            skipNextWhiteSpace();
            end = endOfToken (input);

            if (end == input)
            {
                noteError (false);
                return Head::none;
            }
        }

        if (building)
        {
            // Counted before it is made: past the bound the walk stops, so that a
            // document of millions of small elements costs no more than the bound.
            if (++elementsMade > elementLimit)
            {
                tooManyElements = true;
                stop();
                return Head::none;
            }

            const auto* tag = intern (input, end);
            if (tag == nullptr)
                return Head::none;
            headElement = std::make_unique<juce::XmlElement> (*tag);
        }

        input = end;
        attributes.clear();
        const auto head = readAttributes();

        if (building && ! stopped && ! attributes.empty())
            XmlAttributeList::appendAll (*headElement, attributes);

        return head;
    }

    Head readAttributes()
    {
        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Head::complete;
            }

            if (c == '>')
            {
                ++input;
                return Head::opened;
            }

            if (! isIdentifierChar (c))
            {
                if (! outOfData)
                    noteError (false);   // an illegal character in the element
                return Head::complete;
            }

            const auto nameStart = input;
            const auto nameEnd = endOfToken (input);
            input = nameEnd;
            skipNextWhiteSpace();

            if (readNextChar() != '=')
            {
                noteError (false);   // no "=" after the attribute's name
                return Head::complete;
            }

            skipNextWhiteSpace();
            const auto next = *input;

            if (next != '"' && next != '\'')
                return Head::complete;

            if (! building)
            {
                readQuotedString (nullptr);
            }
            else
            {
                const auto* name = intern (nameStart, nameEnd);
                if (name == nullptr)
                    return Head::complete;

                valueBytes.clear();
                readQuotedString (&valueBytes);

                // Past the bound the caller gave, the value keeps its beginning, cut
                // where a character begins.
                if (valueBytes.size() > valueLimit)
                {
                    auto end = valueLimit;
                    while (end > 0 && (static_cast<unsigned char> (valueBytes[end]) & 0xc0) == 0x80)
                        --end;
                    valueBytes.resize (end);
                    ++valuesCut;
                }
                attributes.push_back ({ *name, juce::String (juce::CharPointer_UTF8 (valueBytes.data()),
                                                             juce::CharPointer_UTF8 (valueBytes.data() + valueBytes.size())) });
            }

            if (stopped)
                return Head::complete;
        }
    }

    void addText (const juce::String& textOfElement)
    {
        if (building)
            attach (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (textOfElement)));
    }

    /** One turn of the parser's loop over an element's children. */
    Step readChildStep()
    {
        turnStart = input;
        skipNextWhiteSpace();

        if (outOfData)
        {
            noteError (false);   // unmatched tags
            return Step::levelEnds;
        }

        if (*input == '<')
        {
            const auto next = input[1];

            if (next == '/')
            {
                const auto close = source->find (input, Source::tagEnd);
                if (close.getAddress() != nullptr)
                    input = close + 1;
                return Step::levelEnds;
            }

            if (next == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;
                const auto start = input;

                for (;;)
                {
                    const auto c = *input;

                    if (c == 0)
                    {
                        noteError (false);
                        outOfData = true;
                        break;
                    }

                    if (c == ']' && input[1] == ']' && input[2] == '>')
                    {
                        if (building)
                            addText (juce::String (start, input));
                        input += 3;
                        break;
                    }

                    ++input;
                }
                return Step::nextChild;
            }

            return Step::childElement;
        }

        // Text, up to the next tag, with the blanks before it.
        input = turnStart;
        content.clear();
        contentUsed = false;
        return readText();
    }

    /** The text of the innermost level, from where it stands (a turn's start, or just after
        an entity whose elements were read). */
    Step readText()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto close = source->find (input, Source::commentEnd);
                    if (close.getAddress() == nullptr)
                    {
                        noteError (false);   // an unterminated comment
                        outOfData = true;
                        return Step::levelEnds;
                    }
                    input = close + 3;
                    continue;
                }

                // Back where this turn began without having read anything (a processing
                // instruction before text: the turn skips it, the text does not): the
                // parser would take this same turn for ever.
                if (input == turnStart)
                {
                    scan.endless = true;
                    stop();
                    return Step::levelEnds;
                }
                break;
            }

            if (c == 0)
            {
                noteError (false);   // unmatched tags
                outOfData = true;
                return Step::levelEnds;
            }

            if (c == '&')
            {
                std::string entity;
                readEntity (entity);

                if (stopped)
                    return Step::levelEnds;

                if (entity.size() > 1 && entity[0] == '<')
                {
                    pendingEntity = juce::String (juce::CharPointer_UTF8 (entity.data()),
                                                  juce::CharPointer_UTF8 (entity.data() + entity.size()));
                    return Step::entityElements;
                }

                if (building)
                {
                    content.append (entity, 0, bytesStreamedOf (entity));
                    contentUsed = contentUsed
                               || juce::CharacterFunctions::findEndOfWhitespace (juce::CharPointer_UTF8 (entity.data()))
                                      .getAddress() != entity.data() + entity.size();
                }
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
                    noteError (false);   // unmatched tags
                    outOfData = true;
                    return Step::levelEnds;
                }

                if (building)
                {
                    appendCharacter (content, character);
                    contentUsed = contentUsed || ! juce::CharacterFunctions::isWhitespace (character);
                }
            }
        }

        if (building && contentUsed)
            addText (juce::String (juce::CharPointer_UTF8 (content.data()),
                                   juce::CharPointer_UTF8 (content.data() + content.size())));
        return Step::nextChild;
    }

    //==============================================================================
    const juce::String& text;
    const bool building;
    const int nestingLimit;
    const XmlReader::ChildSink takeChild;
    const size_t valueLimit;
    const size_t elementLimit;
    int valuesCut = 0;
    size_t elementsMade = 0;
    bool tooManyElements = false;

    Source documentSource;
    Source* source = &documentSource;
    Pointer input { nullptr };
    bool outOfData = false;
    bool errorOccurred = false;
    bool stopped = false;
    bool tooManyNames = false;
    int depth = 0;
    UserFiles::XmlScan scan;

    Pointer turnStart { nullptr };
    std::string content;       // the text of the innermost level's current run
    bool contentUsed = false;  // it holds more than blanks
    juce::String pendingEntity;
    std::vector<EntityFrame> entities;

    std::unique_ptr<juce::XmlElement> headElement, root;
    std::vector<Level> levels;
    std::vector<XmlAttributeList::Attribute> attributes;
    std::string valueBytes;
    std::unordered_map<std::string_view, juce::Identifier> names;
    std::vector<juce::String> keepAlive;
};

/** Whether every character of the text that the parser's character functions read as
    ASCII is that very byte: the bytes are UTF-8 by the framework's own test, and no
    sequence of several bytes (an overlong form, or a byte left over after a lead byte of
    more than four) reads as an ASCII character. Only then does a byte search find what the
    parser's character search finds, and does no character read as the end of the text
    before it ends. */
bool readsAsItsBytes (const juce::String& text)
{
    // Counted up to the terminator: the string's own count adds up the characters it
    // reads, which is what is in question here.
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    if (UserFiles::isAllAscii (bytes, size))
        return true;

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return false;

    for (juce::CharPointer_UTF8 p (bytes); ! p.isEmpty();)
    {
        const auto* start = p.getAddress();

        if ((juce::uint8) *start < 0x80)
        {
            ++p;   // an ASCII byte is its own character
            continue;
        }

        if (p.getAndAdvance() < 0x80)
            return false;
    }
    return true;
}

/** The text as the walk reads it. A string whose bytes read otherwise is read as
    UserFiles::decode reads bytes that are no UTF-8, one character per byte (ISO 8859-1):
    the parser would take such bytes on trust, find characters that are not there and
    could read on past the end. */
juce::String asReadableText (const juce::String& text)
{
    if (readsAsItsBytes (text))
        return text;

    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    std::vector<juce::juce_wchar> characters;
    characters.reserve (size + 1);

    for (size_t i = 0; i < size; ++i)
        characters.push_back ((juce::juce_wchar) (juce::uint8) bytes[i]);

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}
} // namespace

namespace XmlReader
{
UserFiles::XmlScan scan (const juce::String& text)
{
    const auto readable = asReadableText (text);
    return Walk (readable, false, 0).run().scan;
}

Result read (const juce::String& text, int maxNesting, const ChildSink& takeChild, size_t mostValueBytes,
             size_t mostElements)
{
    const auto readable = asReadableText (text);
    return Walk (readable, true, maxNesting, takeChild, mostValueBytes, mostElements).run();
}
} // namespace XmlReader
