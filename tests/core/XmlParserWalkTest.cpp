// The nesting check must read a document as the framework's parser reads it: a scan of
// its own (quotes skipped here, brackets counted there) is what a hostile document fools
// into reporting no depth while the parser recurses through a hundred thousand levels.
// A document type declaration is refused outright: the parser expands its entities
// without end. The crashing documents run in a process of their own, so that a crash
// fails the test instead of ending the test program.

#include "core/files/UserFiles.h"
#include "support/HostileXml.h"
#include "tests/core/StirredXml.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
juce::String levels (int count)
{
    return juce::String::repeatedString ("<a>", count);
}

/** The height of a parsed tree, counting elements (not text). */
int heightOf (const juce::XmlElement& e)
{
    int below = 0;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            below = juce::jmax (below, heightOf (*child));
    return below + 1;
}

} // namespace

TEST (XmlParserWalk, NoQuotingTrickHidesNesting)
{
    constexpr int n = 1000;
    struct Case { const char* what; juce::String text; int depth; };
    const Case cases[] = {
        // The parser ends a declaration at its balancing '>', quotes or not.
        { "an unbalanced quote in a declaration", "<!DOCTYPE x [ ' ]><R>" + levels (n), n + 1 },
        // A closing tag ends at its first '>', quotes or not.
        { "a quote in a closing tag", "<R><b></b '>" + levels (n), n + 1 },
        // An unknown entity runs to the next semicolon, past the quote that seems to close the value.
        { "an entity swallowing a value's closing quote", "<R><b v='&x' ;'>" + levels (n), n + 2 },
        // An element's children end at a declaration; its parent reads on.
        { "a quote in a declaration inside an element", "<R><b><!x '>" + levels (n), n + 1 },
        // An unknown entity stands for its name, which the parser reads as elements.
        { "tags inside an entity's name", "<R>&" + levels (n) + ";</R>", n + 1 },
        // A processing instruction and a comment are skipped as the parser skips them.
        { "a quote in a processing instruction", "<R><?pi ' ?>" + levels (n), n + 1 },
        { "a quote in a comment", "<R><!-- ' -->" + levels (n), n + 1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (UserFiles::xmlNestingDepth (c.text), c.depth) << c.what;
        EXPECT_EQ (UserFiles::xmlNestingDepth (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()), c.depth) << c.what;
    }
}

TEST (XmlParserWalk, AgreesWithTheParserOnMangledDocuments)
{
    // Documents of ours, cut and stirred with the characters that steer the parser. Where
    // the parser returns a tree, the walk's depth is its height, or one less when the
    // deepest element has no children to read ("<a/>").
    const juce::String seeds[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n  <Program ID=\"0\" Name=\"Caf\xc3\xa9\" Description=\"\" Favorite=\"0\"\r\n"
        "           ProgramChange=\"-1\" ProgramIndex=\"-1\">\r\n    <Parameter ID=\"sld_Volume\" Value=\"0.5\" ValueString=\"&lt;5 dB&gt;\"/>\r\n"
        "  </Program>\r\n</ZW6II>\r\n",
        "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE><VALUE name=\"x\" val=\"&amp;&#65;&#x42;\"/></PROPERTIES>",
        "<Notifications><Entry ID=\"1\"><![CDATA[<b>]]>text<!-- c --><?p?></Entry></Notifications>",
    };

    juce::Random random (20240611);
    int compared = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const auto text = stirredXml (seeds[round % 3], random);

        const auto scan = UserFiles::scanXml (text);
        if (scan.documentType || scan.pastEnd || scan.endless || scan.depth > UserFiles::maxNesting)
            continue;   // never given to the parser

        if (auto tree = juce::XmlDocument (text).getDocumentElement())
        {
            const int height = heightOf (*tree);
            EXPECT_TRUE (scan.depth == height || scan.depth == height - 1)
                << "walk " << scan.depth << ", tree " << height << ": " << text;
            ++compared;
        }
    }

    EXPECT_GT (compared, 3000) << "too few mangled documents still parse to compare with";
}

TEST (XmlParserWalk, ATextTheParserWouldNeverLeaveIsRefused)
{
    // Inside an element, a turn of the parser skips a processing instruction to look for
    // a tag, finds text, and goes back to read the text from where the turn began: at
    // the instruction, which text does not skip. It never ends.
    for (const auto* text : { "<R><?p?>x</R>", "<R><a/><?p x?> y<b/></R>", "<?xml version=\"1.0\"?><R>\n  <?p?>\n  text</R>" })
    {
        EXPECT_TRUE (UserFiles::scanXml (text).endless) << text;
        juce::String problem;
        EXPECT_EQ (UserFiles::parseXml (juce::String (text), &problem), nullptr) << text;
        EXPECT_EQ (problem, juce::String ("is not a well-formed document")) << text;
    }

    // An instruction before a tag, or a comment before text, is read past as ever.
    for (const auto* text : { "<R><?p?><b/></R>", "<R><!-- c -->x</R>", "<?xml version=\"1.0\"?><?p?><R>x</R>" })
    {
        EXPECT_FALSE (UserFiles::scanXml (text).endless) << text;
        EXPECT_NE (UserFiles::parseXml (juce::String (text)), nullptr) << text;
    }
}

TEST (XmlParserWalk, ACharacterReferenceCutOffByTheEndIsRefused)
{
    // The parser steps over the character after "&#x" whatever it is: at the end of the
    // text that is the terminator, and it reads on beyond the text.
    for (const auto* text : { "<R>&#x", "<R><b v='&#x", "<R>&<b>&#x;</R>" })
    {
        EXPECT_TRUE (UserFiles::scanXml (text).pastEnd) << text;
        juce::String problem;
        EXPECT_EQ (UserFiles::parseXml (juce::String (text), &problem), nullptr) << text;
        EXPECT_EQ (problem, juce::String ("is not a well-formed document")) << text;
    }

    // Complete references are read as ever.
    for (const auto* text : { "<R>&#x41;</R>", "<R v='&#x42;&#67;'/>", "<R>&#x4</R>" })
        EXPECT_FALSE (UserFiles::scanXml (text).pastEnd) << text;
    EXPECT_EQ (UserFiles::parseXml (juce::String ("<R v='&#x42;&#67;'/>"))->getStringAttribute ("v"), juce::String ("BC"));
}

TEST (XmlDocumentType, DocumentsWithOneAreRefusedOnEveryRoad)
{
    auto cases = HostileXml::documentTypeForms ("<PROPERTIES><VALUE name=\"x\" val=\"1\"/>");
    cases.push_back ({ "a harmless declaration", "<!DOCTYPE PROPERTIES><PROPERTIES/>" });
    cases.push_back ({ "a declaration in lower case", "<!doctype PROPERTIES><PROPERTIES/>" });
    cases.push_back ({ "an entity declaration alone", "<PROPERTIES><!ENTITY a \"b\"></PROPERTIES>" });

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-doctype", {}, false);
    ASSERT_TRUE (folder.createDirectory());

    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto file = folder.getChildFile ("case" + juce::String ((int) i) + ".xml");
        ASSERT_TRUE (file.replaceWithText (c.text));

        // Every way a document reaches the parser; a wrong outcome is told on the error
        // output and in the exit code.
        EXPECT_EXIT (
            {
                const juce::String expected ("has a document type declaration");
                int wrong = 0;
                const auto check = [&] (const char* road, bool refused, const juce::String& problem)
                {
                    if (refused && problem == expected)
                        return;
                    std::cerr << road << ": " << (refused ? "refused" : "parsed") << ", \"" << problem << "\"\n";
                    ++wrong;
                };

                juce::String problem;
                auto fromText = UserFiles::parseXml (c.text, &problem);
                check ("text", fromText == nullptr, problem);

                problem.clear();
                auto fromBytes = UserFiles::parseXml (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8(), &problem);
                check ("bytes", fromBytes == nullptr, problem);

                problem.clear();
                auto fromFile = UserFiles::parseXmlFile (file, &problem);
                check ("file", fromFile == nullptr, problem);

                problem.clear();
                juce::String text;
                const bool read = UserFiles::readXmlDocumentText (file, text, &problem);
                check ("document text", ! read && text.isEmpty(), problem);

                auto decoded = UserFiles::parseDecodedXmlFile (file);
                check ("decoded file", decoded == nullptr, expected);

                std::_Exit (wrong);
            },
            testing::ExitedWithCode (0), "")
            << c.what;
    }

    folder.deleteRecursively();
}
