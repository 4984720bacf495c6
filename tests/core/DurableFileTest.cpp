// A file that something is removed on the strength of is written whole and synced, its
// folder too, before it counts as written: a write cut short by a full disk (a file-size
// limit here) is a failure with its reason and leaves nothing behind; a link at its name
// is never written through; a folder that refuses writing says it is read-only. The
// journal's own syncs are real ones, counted where the test program's fsync and
// fdatasync see them.

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"
#include "core/files/ReplacingStream.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedImmutable.h"
#include "support/SyncCount.h"

#include <gtest/gtest.h>

namespace
{
struct DurableFileTest : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-durable", {}, false);

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::MemoryBlock bytes (size_t n) const
    {
        juce::MemoryBlock b (n);
        for (size_t i = 0; i < n; ++i)
            b[i] = (char) (i * 7);
        return b;
    }

    /** Everything in the folder, hidden files too. */
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
            names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.addIfNotAlreadyThere (f.getFileName());
        names.sort (false);
        return names;
    }
};

juce::MemoryBlock contentOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}
} // namespace

TEST_F (DurableFileTest, AFileIsWrittenWholeAndSyncedWithItsFolderBeforeItHasItsName)
{
    const auto target = folder.getChildFile ("Take.mid");
    const auto data = bytes (5000);
    const auto folderSyncs = SyncCount::of (folder);
    juce::String problem;
    ASSERT_TRUE (UserFiles::DurableFile::writeNew (target, data.getData(), data.getSize(), problem)) << problem;
    EXPECT_EQ (contentOf (target), data);
    EXPECT_GE (SyncCount::under (folder) - SyncCount::of (folder), 1u) << "the file itself was synced";
    EXPECT_GT (SyncCount::of (folder), folderSyncs) << "and its folder, for its name";
    EXPECT_EQ (namesInFolder(), juce::StringArray { "Take.mid" }) << "no temporary file is left";

    // A name taken is told as such, and what has it stays as it was.
    bool nameTaken = false;
    const auto other = bytes (10);
    EXPECT_FALSE (UserFiles::DurableFile::writeNew (target, other.getData(), other.getSize(), problem, &nameTaken));
    EXPECT_TRUE (nameTaken);
    EXPECT_EQ (contentOf (target), data);
}

TEST_F (DurableFileTest, AWriteCutShortByAFileSizeLimitIsAFailureWithItsReason)
{
    const auto data = bytes (4000);
    const auto target = folder.getChildFile ("Take.mid");
    const auto replaced = folder.getChildFile ("Whole.mid");
    ASSERT_TRUE (replaced.replaceWithText ("what was there"));
    juce::String newProblem, replaceProblem;
    bool wroteNew = true, wroteReplace = true, committed = true;
    {
        ScopedFileSizeLimit limit (1000);
        ASSERT_TRUE (limit.isApplied());
        wroteNew = UserFiles::DurableFile::writeNew (target, data.getData(), data.getSize(), newProblem);
        wroteReplace = UserFiles::DurableFile::replace (replaced, data.getData(), data.getSize(), replaceProblem);

        // The stream a save writes through forgot such a write at its flush.
        UserFiles::ReplacingStream stream (folder.getChildFile ("Saved.mid"));
        ASSERT_TRUE (stream.openedOk());
        stream.getStream()->write (data.getData(), data.getSize());
        committed = stream.commit();
    }
    EXPECT_FALSE (wroteNew);
    EXPECT_TRUE (newProblem.contains ("only 1000 of 4000 bytes")) << newProblem;
    EXPECT_FALSE (wroteReplace);
    EXPECT_TRUE (replaceProblem.contains ("only 1000 of 4000 bytes")) << replaceProblem;
    EXPECT_FALSE (committed) << "a save cut short is no save";
    EXPECT_EQ (replaced.loadFileAsString(), "what was there");
    EXPECT_EQ (namesInFolder(), juce::StringArray { "Whole.mid" }) << "nothing half written is left";
}

TEST_F (DurableFileTest, ALinkAtTheNameIsNeverWrittenThrough)
{
    const auto elsewhere = folder.getChildFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("a file of the user's"));
    const auto link = folder.getChildFile ("Take.mid");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    const auto data = bytes (300);

    juce::String problem;
    EXPECT_FALSE (UserFiles::DurableFile::replace (link, data.getData(), data.getSize(), problem));
    EXPECT_TRUE (problem.contains ("is a link")) << problem;
    bool nameTaken = false;
    EXPECT_FALSE (UserFiles::DurableFile::writeNew (link, data.getData(), data.getSize(), problem, &nameTaken));
    EXPECT_TRUE (nameTaken);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (elsewhere.loadFileAsString(), "a file of the user's");

    // A regular file there is replaced.
    const auto regular = folder.getChildFile ("Whole.mid");
    ASSERT_TRUE (regular.replaceWithText ("old"));
    ASSERT_TRUE (UserFiles::DurableFile::replace (regular, data.getData(), data.getSize(), problem)) << problem;
    EXPECT_EQ (contentOf (regular), data);
}

TEST_F (DurableFileTest, AFolderThatRefusesWritingSaysItIsReadOnly)
{
    ScopedImmutable immutable (folder);
    if (! immutable.isApplied())
        GTEST_SKIP() << ScopedImmutable::skipReason;

    const auto data = bytes (100);
    juce::String problem;
    EXPECT_FALSE (UserFiles::DurableFile::writeNew (folder.getChildFile ("Take.mid"), data.getData(), data.getSize(), problem));
    EXPECT_TRUE (problem.contains ("is read-only")) << problem;
}

TEST_F (DurableFileTest, TheJournalsNameAndContentAreSyncedForReal)
{
    const auto target = folder.getChildFile ("Take.journal");
    const auto folderSyncs = SyncCount::of (folder);
    UserFiles::JournalFile journal;
    ASSERT_TRUE (journal.create (target));
    EXPECT_GT (SyncCount::of (folder), folderSyncs) << "a journal whose name a power cut loses is none";

    const char record[] = "abcdef";
    ASSERT_TRUE (journal.append (record, sizeof (record)));
    const auto before = SyncCount::of (target);
    ASSERT_TRUE (journal.sync());
    EXPECT_EQ (SyncCount::of (target), before + 1);
}
