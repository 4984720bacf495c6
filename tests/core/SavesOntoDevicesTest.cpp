// A save replaces its target by renaming a new file over it. What stands at the target,
// or at the end of a link that the target is, must be a regular file (or nothing yet):
// renaming over a device node put a plain file in its place (as root, the system's own
// zero and null devices), and a link to a missing folder must not make that folder.

#include "core/files/ReplacingStream.h"
#include "core/files/UserFiles.h"
#include "support/ScratchDeviceNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Made when the test starts and deleted with all it holds when it ends; getNonexistentChildFile
// picks a name not yet taken, and the member is already set by its initializer when the
// constructor body runs.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-saves", {}, false);
};

using Writer = std::function<bool (const juce::File& target)>;

// Pairs a writer with the name the trace shows, so a failure points at the one writer that did it.
struct WriterCase
{
    const char* name;
    Writer write;
};

const juce::String content ("<DOC/>");

// Each way a save can be made, all called the same way, so one loop checks every one against a
// target; the copy case captures the source by value and needs it to exist already.
std::vector<WriterCase> writers (const juce::File& source)
{
    return {
        { "replaceWithData", [] (const juce::File& t) { return UserFiles::replaceWithData (t, content.toRawUTF8(), content.getNumBytesAsUTF8()); } },
        { "copy", [source] (const juce::File& t) { return UserFiles::copy (source, t); } },
        { "writeXml", [] (const juce::File& t) { return UserFiles::writeXml (juce::XmlElement ("DOC"), t); } },
        { "replaceFileText", [] (const juce::File& t) { return UserFiles::replaceFileText (t, content); } },
        { "ReplacingStream", [] (const juce::File& t)
          {
              // A refused target can fail either at opening or at commit, and both count as a
              // refused save.
              UserFiles::ReplacingStream stream (t);
              if (! stream.openedOk())
                  return false;
              *stream.getStream() << content;
              return stream.commit();
          } },
    };
}
} // namespace

TEST (SavesOntoDevices, ADeviceAtTheTargetOrAtTheEndOfItsLinksIsLeftAlone)
{
    ScratchFolder scratch;
    ScratchDeviceNode device (scratch.folder);
    // Where no device node can be made here, the test is skipped with the reason the helper gives.
    if (! device.made)
        GTEST_SKIP() << ScratchDeviceNode::skipReason;

    const auto source = scratch.folder.getChildFile ("source.xml");
    ASSERT_TRUE (source.replaceWithText (content));

    const auto link = scratch.folder.getChildFile ("link.xml");
    // The link is made at link and leads to the device node; a second link then leads to this one,
    // so a writer must follow two links to find the device.
    ASSERT_TRUE (device.node.createSymbolicLink (link, true));
    const auto linkToLink = scratch.folder.getChildFile ("link-to-link.xml");
    ASSERT_TRUE (link.createSymbolicLink (linkToLink, true));
    const auto fifo = scratch.folder.getChildFile ("fifo.xml");
    // A FIFO is a fourth target that is not a regular file, with no device needed.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Target { const char* what; juce::File file; };
    const Target targets[] = {
        { "the device itself", device.node },
        { "a link to the device", link },
        { "a link to a link to the device", linkToLink },
        { "a FIFO", fifo },
    };

    // Every writer onto every target must refuse. After each pair, the device, both links and the
    // FIFO are checked to still be what they were, so a rename over any one is caught at the pair
    // that did it.
    for (const auto& writer : writers (source))
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (writer.name) + " onto " + target.what);
            EXPECT_FALSE (writer.write (target.file));
            EXPECT_TRUE (device.stillADevice());
            EXPECT_TRUE (link.isSymbolicLink() && link.getLinkedTarget() == device.node);
            EXPECT_TRUE (linkToLink.isSymbolicLink() && linkToLink.getLinkedTarget() == link);
            struct stat info {};
            EXPECT_TRUE (::lstat (fifo.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
        }
    }

    // The reason is told.
    juce::String problem;
    // The reason comes back through the last argument; whyNotReplaceable gives the same reason for
    // the link to the link without writing anything.
    EXPECT_FALSE (UserFiles::replaceWithData (link, "x", 1, &problem));
    EXPECT_EQ (problem, juce::String ("is not a regular file"));
    EXPECT_EQ (UserFiles::whyNotReplaceable (linkToLink), juce::String ("is not a regular file"));

    // A regular file behind a link is replaced as ever, and the link stays one.
    const auto kept = scratch.folder.getChildFile ("kept.xml");
    ASSERT_TRUE (kept.replaceWithText ("old"));
    const auto linkToKept = scratch.folder.getChildFile ("link-to-kept.xml");
    ASSERT_TRUE (kept.createSymbolicLink (linkToKept, true));
    for (const auto& writer : writers (source))
    {
        SCOPED_TRACE (writer.name);
        // Reset before each writer, so that finding DOC afterwards proves this writer replaced the
        // file, not an earlier one.
        ASSERT_TRUE (kept.replaceWithText ("old"));
        EXPECT_TRUE (writer.write (linkToKept));
        // The new file lands at the end of the link: the link at the target is not renamed over.
        EXPECT_TRUE (linkToKept.isSymbolicLink());
        EXPECT_TRUE (kept.loadFileAsString().contains ("DOC"));
    }
}

TEST (SavesOntoDevices, ALinkToAMissingFolderMakesNoFolder)
{
    ScratchFolder scratch;
    const auto missing = scratch.folder.getChildFile ("missing");
    const auto link = scratch.folder.getChildFile ("link.xml");
    // The link leads two levels into folders that do not exist.
    ASSERT_TRUE (missing.getChildFile ("deeper").getChildFile ("file.xml").createSymbolicLink (link, true));

    const auto source = scratch.folder.getChildFile ("source.xml");
    ASSERT_TRUE (source.replaceWithText (content));

    for (const auto& writer : writers (source))
    {
        SCOPED_TRACE (writer.name);
        EXPECT_FALSE (writer.write (link));
        // After each writer the missing folder is still absent, so no writer made it on the way.
        EXPECT_FALSE (missing.exists());
        EXPECT_TRUE (link.isSymbolicLink());
    }

    juce::String problem;
    EXPECT_FALSE (UserFiles::replaceWithData (link, "x", 1, &problem));
    EXPECT_EQ (problem, juce::String ("is in a folder that does not exist"));

    // A link to a missing file in a folder that exists: the file is made there.
    const auto linkToNew = scratch.folder.getChildFile ("link-to-new.xml");
    // Here only the file is missing, in the scratch folder that exists, so the save goes through
    // the link and makes it.
    ASSERT_TRUE (scratch.folder.getChildFile ("new.xml").createSymbolicLink (linkToNew, true));
    EXPECT_TRUE (UserFiles::replaceWithData (linkToNew, "x", 1));
    EXPECT_TRUE (linkToNew.isSymbolicLink());
    EXPECT_EQ (scratch.folder.getChildFile ("new.xml").loadFileAsString(), juce::String ("x"));
}

TEST (SavesOntoDevices, ALinkIsMovedAsideItselfWhereverItLeads)
{
    ScratchFolder scratch;
    const auto nowhere = scratch.folder.getChildFile ("settings.xml");
    ASSERT_TRUE (scratch.folder.getChildFile ("missing").getChildFile ("settings.xml").createSymbolicLink (nowhere, true));

    // The link itself is renamed with the suffix added after a dot, though what it leads to does
    // not exist.
    const auto aside = UserFiles::moveAside (nowhere, "unreadable");
    EXPECT_EQ (aside, scratch.folder.getChildFile ("settings.xml.unreadable"));
    EXPECT_TRUE (aside.isSymbolicLink());
    EXPECT_FALSE (nowhere.isSymbolicLink());

    // A name taken, even by a link that leads nowhere, is never replaced.
    ASSERT_TRUE (scratch.folder.getChildFile ("gone").createSymbolicLink (nowhere, true));
    const auto second = UserFiles::moveAside (nowhere, "unreadable");
    EXPECT_EQ (second, scratch.folder.getChildFile ("settings.xml.unreadable(2)"));
    EXPECT_TRUE (aside.isSymbolicLink());
    EXPECT_TRUE (second.isSymbolicLink());

    // Nothing stands at this name, so nothing is moved and a default-constructed File comes back.
    EXPECT_EQ (UserFiles::moveAside (scratch.folder.getChildFile ("absent.xml"), "unreadable"), juce::File());
}
