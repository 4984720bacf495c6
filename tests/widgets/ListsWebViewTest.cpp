// The web view's page files, their cleanup, and the image inliner on its own.

#include "resources/EmbeddedResources.h"
#include "widgets/QvoCustomWebBrowser.h"
#include "core/files/UserFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A working folder two levels below a folder that holds "Source/Resources", as in a
    development tree. */
struct DevelopmentTree
{
    // Saves the current working folder for the destructor to restore, then builds the tree under a
    // home-folder child name that does not exist yet, so no earlier folder is reused. The run
    // folder "build/run" is made current, which puts "Source/Resources" two levels up.
    DevelopmentTree()
    {
        previous = juce::File::getCurrentWorkingDirectory();
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-web", {});
        resources = root.getChildFile ("Source/Resources");
        resources.getChildFile ("images").createDirectory();
        auto work = root.getChildFile ("build/run");
        work.createDirectory();
        work.setAsCurrentWorkingDirectory();
    }

    // Restores the working folder before deleting the root, because the current working folder
    // lies inside the tree being removed.
    ~DevelopmentTree()
    {
        previous.setAsCurrentWorkingDirectory();
        root.deleteRecursively();
    }

    // Fills the file with size lowercase letters from a Random seeded by size, so equal sizes give
    // equal bytes. It returns those bytes so a test can compare them with what is read back; for
    // example, 31 gives 31 letters.
    juce::MemoryBlock addFile (const juce::String& path, int size)
    {
        juce::MemoryBlock data;
        juce::Random random (size);

        for (int i = 0; i < size; ++i)
            data.append (juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26))).toRawUTF8(), 1);

        resources.getChildFile (path).replaceWithData (data.getData(), data.getSize());
        return data;
    }

    juce::File previous, root, resources;
};

// Builds the expected inlined source, keeping the extension's case as written: "JPeg" yields
// "data:image/JPeg;base64," followed by the Base64 of the bytes.
juce::String dataUri (const juce::String& extension, const juce::MemoryBlock& data)
{
    return "data:image/" + extension + ";base64," + juce::Base64::toBase64 (data.getData(), data.getSize());
}
}

// The embedded table is consulted by file name alone, so "any/folder/roller-icon.path" must equal
// the "rollericon_path" entry. Names not in the table come from the development folder; a missing
// name or a folder gives an empty block.
TEST (ListsWebView, LocalFilesComeFromTheEmbeddedTableThenTheDevelopmentFolder)
{
    DevelopmentTree tree;

    int size = 0;
    auto* embedded = EmbeddedResources::lookup ("rollericon_path", size);
    ASSERT_NE (embedded, nullptr);

    const auto fromTable = QvoCustomWebBrowser::loadLocalFile ("any/folder/roller-icon.path");
    EXPECT_EQ (fromTable, juce::MemoryBlock (embedded, (size_t) size));

    const auto page = tree.addFile ("zw6-test-page.htm", 50);
    EXPECT_EQ (QvoCustomWebBrowser::loadLocalFile ("zw6-test-page.htm"), page);
    EXPECT_TRUE (QvoCustomWebBrowser::loadLocalFile ("zw6-missing.htm").isEmpty());
    EXPECT_TRUE (QvoCustomWebBrowser::loadLocalFile ("images").isEmpty()) << "a folder is no file";
}

// Covers quoted and unquoted sources, extension case, a format left as written (svg), a missing
// file, two tags on one line, and one tag per line. In the repeated-dial case, the second line is
// expected to stay as written.
TEST (ListsWebView, InlinesTheLastImageOfEachLine)
{
    DevelopmentTree tree;
    const auto dial = tree.addFile ("images/zw6-test-dial.png", 31);
    const auto photo = tree.addFile ("images/zw6-test-photo.JPeg", 17);
    tree.addFile ("images/zw6-test-shape.svg", 12);

    struct Case { juce::String html, expected; };

    const Case cases[] = {
        { "<img src=\"images/zw6-test-dial.png\">",
          "<img src=\"" + dataUri ("png", dial) + "\">" },
        { "<img class=\"x\" src = images/zw6-test-photo.JPeg width=3>",
          "<img class=\"x\" src = " + dataUri ("JPeg", photo) + " width=3>" },
        { "<img src=\"images/zw6-test-shape.svg\">", "<img src=\"images/zw6-test-shape.svg\">" },
        { "<img src=\"images/zw6-test-none.png\">", "<img src=\"images/zw6-test-none.png\">" },
        { "<img src=\"images/zw6-test-photo.JPeg\"> <img src=\"images/zw6-test-dial.png\">",
          "<img src=\"images/zw6-test-photo.JPeg\"> <img src=\"" + dataUri ("png", dial) + "\">" },
        { "<img src=\"images/zw6-test-dial.png\">\n<img src=\"images/zw6-test-photo.JPeg\">",
          "<img src=\"" + dataUri ("png", dial) + "\">\n<img src=\"" + dataUri ("JPeg", photo) + "\">" },
        { "<img src=\"images/zw6-test-dial.png\">\n<img src=\"images/zw6-test-dial.png\">",
          "<img src=\"" + dataUri ("png", dial) + "\">\n<img src=\"images/zw6-test-dial.png\">" },
        { "<p>no images</p>", "<p>no images</p>" },
    };

    for (auto& c : cases)
        EXPECT_EQ (QvoCustomWebBrowser::inlineLocalImages (c.html), c.expected) << c.html;

    // 31 bytes leave 31 mod 3 = 1, so Base64 ends with "==" and the tag ends with "=\">". The
    // second branch only excuses sizes divisible by 3.
    EXPECT_TRUE (QvoCustomWebBrowser::inlineLocalImages ("<img src=\"images/zw6-test-dial.png\">").endsWith ("=\">")
                 || dial.getSize() % 3 == 0) << "Base64 is padded";
}

// A second folder is made first so the test can show that one WebPageFolder's cleanup leaves
// another's pages alone.
TEST (ListsWebView, PagesAreOwnFilesDeletedWithTheirFolder)
{
    const juce::File contents (QvoCustomWebBrowser::getContentsFolder());
    EXPECT_TRUE (QvoCustomWebBrowser::getContentsFolder().endsWith ("/"));
    EXPECT_TRUE (contents.getFullPathName().contains ("Velstrand/ZW6-II/WebBrowserContents"));

    auto other = std::make_unique<WebPageFolder> (contents);
    ASSERT_TRUE (other->writePage ("<p>other</p>").existsAsFile());

    juce::Array<juce::File> files;
    juce::File folder;
    {
        WebPageFolder pages (contents);
        // The folder is created lazily, on the first writePage.
        EXPECT_FALSE (pages.getFolder().exists()) << "nothing is made before the first page";

        // The expected bytes show "\n" turned into "\r\n" while an existing "\r\n" stays single.
        // The count is 10 + 10 + 6 + 2 = 28 bytes, since é is two bytes in UTF-8.
        pages.writePage (juce::String::fromUTF8 ("line one\nline two\r\nthree \xc3\xa9"));
        pages.writePage ({});

        files = pages.getFiles();
        folder = pages.getFolder();
        ASSERT_EQ (files.size(), 2);
        EXPECT_NE (folder, other->getFolder());
        EXPECT_EQ (folder.getParentDirectory(), contents);

        for (auto& f : files)
        {
            EXPECT_TRUE (f.existsAsFile());
            EXPECT_EQ (f.getParentDirectory(), folder);
            EXPECT_EQ (f.getFileExtension(), ".html");
            // Each page name is 32 lowercase hex digits.
            EXPECT_EQ (f.getFileNameWithoutExtension().length(), 32);
            EXPECT_TRUE (f.getFileNameWithoutExtension().containsOnly ("0123456789abcdef"));
        }

        juce::MemoryBlock first;
        files[0].loadFileAsData (first);
        EXPECT_EQ (first, juce::MemoryBlock ("line one\r\nline two\r\nthree \xc3\xa9", 28));
        EXPECT_EQ (files[1].getSize(), 0) << "an empty page is an empty file";

        for (auto& f : { contents, folder })
        {
            // lstat reports the path itself rather than a link's target, so both folders must
            // really be 0700.
            struct stat info {};
            ASSERT_EQ (lstat (f.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0777, 0700u) << "closed to other users";
        }

        // Exactly two entries means writing left nothing beside the pages.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2)
            << "no temporary file left";
    }

    for (auto& f : files)
        EXPECT_FALSE (f.exists());

    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (other->getFiles()[0].existsAsFile()) << "another view's pages stay";

    // Dropping the last WebPageFolder removes its own folder but never the shared contents folder.
    const auto otherFolder = other->getFolder();
    other.reset();
    EXPECT_FALSE (otherFolder.exists());
    EXPECT_TRUE (contents.isDirectory());
}

// "contents" is made a symbolic link to "elsewhere". The returned file must not exist, and nothing
// may land in the link's target.
TEST (ListsWebView, AContentsFolderThatIsALinkIsRefused)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("zw6-web-link", {});
    base.getChildFile ("elsewhere").createDirectory();
    ASSERT_TRUE (base.getChildFile ("elsewhere").createSymbolicLink (base.getChildFile ("contents"), true));

    {
        WebPageFolder pages (base.getChildFile ("contents"));
        EXPECT_FALSE (pages.writePage ("x").exists());
        EXPECT_EQ (base.getChildFile ("elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    base.deleteRecursively();
}

// A 40000-byte image becomes 4 × 13334 = 53336 Base64 characters. The test expects both a
// 200000-character tag line and the inliner's own output to be scanned and returned, the latter
// unchanged.
TEST (ListsWebView, InlinerScansLongLinesAndItsOwnOutputWithoutRecursion)
{
    DevelopmentTree tree;
    const auto dial = tree.addFile ("images/zw6-test-dial.png", 40000);

    // An image tag followed by a very long line, with and without a source at its end.
    const auto filler = juce::String::repeatedString ("x", 200000);
    const juce::String noSource = "<img " + filler;
    EXPECT_EQ (QvoCustomWebBrowser::inlineLocalImages (noSource), noSource);

    const juce::String lateSource = "<img alt=\"" + filler + "\" src=\"images/zw6-test-dial.png\">";
    const auto once = QvoCustomWebBrowser::inlineLocalImages (lateSource);
    EXPECT_EQ (once, "<img alt=\"" + filler + "\" src=\"" + dataUri ("png", dial) + "\">");

    // Its own output holds a data URI tens of thousands of characters long on the tag's line.
    EXPECT_EQ (QvoCustomWebBrowser::inlineLocalImages (once), once);
}

TEST (ListsWebView, OnlyRegularFilesWithinTheCapAreRead)
{
    DevelopmentTree tree;
    const auto link = tree.resources.getChildFile ("images/zw6-test-zero.png");
    // The image path is a link to a device, not a regular file, so neither the loader nor the
    // inliner may take bytes from it.
    ASSERT_EQ (symlink ("/dev/zero", link.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (QvoCustomWebBrowser::loadLocalFile ("images/zw6-test-zero.png").isEmpty()) << "a device is no page";
    EXPECT_EQ (QvoCustomWebBrowser::inlineLocalImages ("<img src=\"images/zw6-test-zero.png\">"),
               "<img src=\"images/zw6-test-zero.png\">");

    const auto data = tree.addFile ("images/zw6-test-small.png", 100);
    juce::MemoryBlock read;
    // The cap is inclusive: 100 bytes under a cap of 100 is ok. Under 99 the result is tooLarge,
    // and the previously filled block is emptied.
    EXPECT_EQ (UserFiles::read (tree.resources.getChildFile ("images/zw6-test-small.png"), read, 100), UserFiles::Outcome::ok);
    EXPECT_EQ (read, data);
    EXPECT_EQ (UserFiles::read (tree.resources.getChildFile ("images/zw6-test-small.png"), read, 99), UserFiles::Outcome::tooLarge);
    EXPECT_TRUE (read.isEmpty());
}
