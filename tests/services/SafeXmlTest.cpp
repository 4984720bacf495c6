/*
 * Checks the UserFiles guards on XML input: a text scan that measures element nesting, parsing
 * that refuses documents nested beyond UserFiles::maxNesting or malformed, and a file read that
 * takes only regular files within a byte cap. The nested helper builds documents of an exact
 * depth, and TempFolder holds the files the read cases point at: a plain file, links, a FIFO and a
 * directory.
 */
#include "core/files/UserFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Gives a document exactly `depth` elements deep: the root plus depth - 1 nested a elements, so
// nested (3) is <ROOT><a><a></a></a></ROOT>.
juce::String nested (int depth, const juce::String& rootTag = "ROOT")
{
    return "<" + rootTag + ">" + juce::String::repeatedString ("<a>", depth - 1)
         + juce::String::repeatedString ("</a>", depth - 1) + "</" + rootTag + ">";
}

// A fresh, uniquely named folder under the system temp directory, removed with everything in it
// when the test ends, including the links and FIFO made there.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-safexml", {}, false);
};
} // namespace

TEST (SafeXml, NestingIsMeasuredWithoutParsing)
{
    struct Case { const char* text; int depth; };
    // Each case pairs a text with its deepest count of open elements; quoted attribute values,
    // comments and CDATA hold markup that must not be counted.
    const Case cases[] = {
        { "", 0 },
        { "<a/>", 0 },   // open elements are counted; an empty one adds no level
        { "<?xml version=\"1.0\"?><a><b/><c><d x='>'/></c></a>", 2 },
        { "<a><!-- <b><c><d> --><![CDATA[<e><f>]]></a>", 1 },
        { "<a attr=\"<b><c>\"><b></b></a>", 2 },
        { "<!DOCTYPE a><a><b><c></c></b></a>", 3 },
        { "<a><b><c", 2 },   // unterminated: the scan ends
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserFiles::xmlNestingDepth (juce::String (c.text)), c.depth) << c.text;

    // The scan still gives the full count for a very deep document.
    EXPECT_EQ (UserFiles::xmlNestingDepth (nested (26000)), 26000);
}

TEST (SafeXml, DocumentsBeyondTheLimitAreRefusedBeforeParsing)
{
    juce::String problem;
    // A document at exactly the limit parses; problem is passed so a failure can print it.
    auto atLimit = UserFiles::parseXml (nested (UserFiles::maxNesting), &problem);
    ASSERT_NE (atLimit, nullptr) << problem;
    EXPECT_EQ (atLimit->getTagName(), juce::String ("ROOT"));

    for (const int depth : { UserFiles::maxNesting + 1, 26000, 200000 })
    {
        problem.clear();
        EXPECT_EQ (UserFiles::parseXml (nested (depth), &problem), nullptr) << depth;
        EXPECT_EQ (problem, juce::String ("is nested too deeply")) << depth;

        const auto text = nested (depth);
        // The overload that takes raw UTF-8 bytes and a length refuses the same documents.
        EXPECT_EQ (UserFiles::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr) << depth;
    }

    // A shallow but mismatched document fails with a different problem text.
    EXPECT_EQ (UserFiles::parseXml ("<a><b></a>", &problem), nullptr);
    EXPECT_EQ (problem, juce::String ("is not a well-formed document"));
}

TEST (SafeXml, OnlyRegularFilesWithinTheCapAreRead)
{
    TempFolder temp;
    const auto regular = temp.folder.getChildFile ("doc.xml");
    ASSERT_TRUE (regular.replaceWithText ("<DOC><A/></DOC>"));

    const auto linkToRegular = temp.folder.getChildFile ("link.xml");
    ASSERT_TRUE (regular.createSymbolicLink (linkToRegular, true));
    const auto linkToZero = temp.folder.getChildFile ("zero.xml");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToZero, true));
    const auto fifo = temp.folder.getChildFile ("fifo.xml");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto directory = temp.folder.getChildFile ("folder.xml");
    ASSERT_TRUE (directory.createDirectory());

    struct Case { juce::File file; juce::int64 cap; UserFiles::Outcome outcome; };
    // The document is 15 bytes, so a cap of 15 reads it and 14 refuses it; a link is followed to
    // its target, so a link to /dev/zero is refused.
    const Case cases[] = {
        { regular, 1000, UserFiles::Outcome::ok },
        { linkToRegular, 1000, UserFiles::Outcome::ok },
        { regular, 15, UserFiles::Outcome::ok },          // exactly the cap
        { regular, 14, UserFiles::Outcome::tooLarge },
        { linkToZero, 1000, UserFiles::Outcome::notRegular },
        { fifo, 1000, UserFiles::Outcome::notRegular },   // and it does not wait for a writer
        { directory, 1000, UserFiles::Outcome::notRegular },
        { temp.folder.getChildFile ("missing.xml"), 1000, UserFiles::Outcome::missing },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        EXPECT_EQ ((int) UserFiles::read (c.file, bytes, c.cap), (int) c.outcome) << c.file.getFileName() << " cap " << c.cap;
        // Only a successful read fills the block; every refusal must leave it empty.
        if (c.outcome == UserFiles::Outcome::ok)
            EXPECT_EQ (bytes.toString(), juce::String ("<DOC><A/></DOC>"));
        else
            EXPECT_EQ (bytes.getSize(), 0u);
    }

    juce::String problem;
    EXPECT_NE (UserFiles::parseXmlFile (linkToRegular, &problem), nullptr);
    // Parsing a file refuses the link to /dev/zero as well and names it as not a regular file.
    EXPECT_EQ (UserFiles::parseXmlFile (linkToZero, &problem), nullptr);
    EXPECT_EQ (problem, juce::String ("is not a regular file"));
}
