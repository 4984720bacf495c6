// The readers of core/files under AddressSanitizer, on the texts that made the framework
// read past the end of its buffer: bytes whose last character is cut off (a host state
// ending in Name="abc\xf5"), taken as UTF-8 on trust, and a character reference cut off
// by the end of the text, which the framework's parser steps over. A read beyond the
// buffer ends this program with the sanitizer's report, which fails the test.

#include "core/files/UserFiles.h"
#include "ui/editor/CommandFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
/** The bytes in a heap block of exactly their size, with nothing after them. */
std::unique_ptr<char[]> exactCopy (const char* bytes, size_t size)
{
    std::unique_ptr<char[]> copy (new char[size]);
    std::memcpy (copy.get(), bytes, size);
    return copy;
}

struct Tail
{
    const char* what;
    const char* bytes;
    bool wellFormed;
};

// A state as a host keeps it, with its last character cut off at the end.
const Tail tails[] = {
    { "a lead byte of four", "<ZW6II><Program Name=\"abc\xf5", false },
    { "a lead byte of four, one more", "<ZW6II><Program Name=\"abc\xf0\x9f", false },
    { "a lead byte of three", "<ZW6II><Program Name=\"abc\xe2\x82", false },
    { "a lead byte of two", "<ZW6II><Program Name=\"abc\xc3", false },
    { "a whole document, then a character cut off", "<ZW6II><Program Name=\"x\"/></ZW6II>\xf4\x8f", true },
};
} // namespace

TEST (UserFilesAddress, BytesCutOffInTheirLastCharacterAreReadWithinThemselves)
{
    for (const auto& t : tails)
    {
        SCOPED_TRACE (t.what);
        const auto size = std::strlen (t.bytes);
        const auto bytes = exactCopy (t.bytes, size);

        EXPECT_EQ (UserFiles::parseXml (bytes.get(), size) != nullptr, t.wellFormed);
        EXPECT_EQ (UserFiles::xmlNestingDepth (bytes.get(), size), 1);

        // The bytes read one character each, the way a file that is no UTF-8 reads.
        const auto text = UserFiles::decode (bytes.get(), size);
        EXPECT_TRUE (text.startsWith ("<ZW6II><Program Name=\""));
        EXPECT_EQ (text.length(), (int) size);
    }

    // The same document, whole, still parses.
    const char whole[] = "<ZW6II><Program Name=\"Caf\xc3\xa9\"/></ZW6II>";
    const auto bytes = exactCopy (whole, sizeof (whole) - 1);
    auto document = UserFiles::parseXml (bytes.get(), sizeof (whole) - 1);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("Name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST (UserFilesAddress, AFileCutOffInItsLastCharacterIsReadWithinItself)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-asan-files", {}, false);
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& t : tails)
    {
        SCOPED_TRACE (t.what);
        const auto file = folder.getChildFile ("imported.xml");
        ASSERT_TRUE (file.replaceWithData (t.bytes, std::strlen (t.bytes)));

        juce::String problem;
        const auto text = CommandFiles::readText (file, &problem);
        EXPECT_TRUE (problem.isEmpty()) << problem;
        EXPECT_EQ (text.length(), (int) std::strlen (t.bytes));
        EXPECT_EQ (UserFiles::parseXmlFile (file) != nullptr, t.wellFormed);
        EXPECT_EQ (UserFiles::parseDecodedXmlFile (file) != nullptr, t.wellFormed);
    }

    folder.deleteRecursively();
}

TEST (UserFilesAddress, ACharacterReferenceCutOffByTheEndIsNotParsed)
{
    for (const auto* cut : { "<R>&#x", "<R><b v='&#x", "<R>&<b>&#x;</R>" })
    {
        SCOPED_TRACE (cut);
        juce::String problem;
        EXPECT_EQ (UserFiles::parseXml (juce::String (cut), &problem), nullptr);

        const auto size = std::strlen (cut);
        const auto bytes = exactCopy (cut, size);
        EXPECT_EQ (UserFiles::parseXml (bytes.get(), size), nullptr);
    }
}
