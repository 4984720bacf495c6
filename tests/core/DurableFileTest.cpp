// A file that something is removed on the strength of is written whole and synced, its
// folder too, before it counts as written: a write cut short by a full disk (a file-size
// limit here) is a failure with its reason and leaves nothing behind; a link at its name
// is never written through; a folder that refuses writing says it is read-only. The
// journal's own syncs are real ones, counted where the test program's fsync and
// fdatasync see them, and so is its removal. Where no-replace renames are refused (a
// network home), journals and files are named by a hard link instead; a replace whose
// folder could not be synced says the target holds the new bytes; the temporary files
// of a killed writer are removed, never a living writer's or a file of another name.

#include "core/files/DurableFile.h"
#include "core/files/JournalFile.h"
#include "core/files/ReplacingStream.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedRenames.h"
#include "support/ScopedImmutable.h"
#include "support/SyncCount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

TEST_F (DurableFileTest, WhereNoReplaceRenamesAreRefusedJournalsAndFilesFallBackToALink)
{
    // A network home: the no-replace rename is refused with EINVAL (no journal was ever
    // made there).
    ScopedRefusedRenames refusedRenames;

    const auto target = folder.getChildFile ("Take.journal");
    UserFiles::JournalFile journal;
    juce::String problem;
    ASSERT_TRUE (journal.create (target, &problem)) << problem;
    EXPECT_GT (refusedRenames.refused(), 0u) << "the refusal was met";
    ASSERT_TRUE (journal.append ("abc", 3));
    EXPECT_EQ (namesInFolder(), juce::StringArray { "Take.journal" }) << "no temporary name is left";

    // Its lock went with it: a second claim finds it held.
    UserFiles::JournalFile second;
    juce::MemoryBlock content;
    EXPECT_EQ (second.claim (target, content, 1000), UserFiles::JournalFile::Claim::heldElsewhere);

    // A name taken is never replaced by the fallback either.
    UserFiles::JournalFile again;
    EXPECT_FALSE (again.create (target, &problem));
    EXPECT_EQ (contentOf (target).toString(), "abc");

    // Kept aside: the first free name, without replacing the one already there.
    ASSERT_TRUE (folder.getChildFile ("Take.journal.damaged").replaceWithText ("an older one"));
    const auto kept = journal.moveAside ("damaged", &problem);
    EXPECT_EQ (kept, folder.getChildFile ("Take.journal.damaged(2)")) << problem;
    EXPECT_EQ (folder.getChildFile ("Take.journal.damaged").loadFileAsString(), "an older one");
    EXPECT_EQ (contentOf (kept).toString(), "abc");

    // And the durable writer, as before.
    const auto data = bytes (100);
    ASSERT_TRUE (UserFiles::DurableFile::writeNew (folder.getChildFile ("Take.mid"), data.getData(), data.getSize(), problem)) << problem;
    EXPECT_EQ (contentOf (folder.getChildFile ("Take.mid")), data);
}

TEST_F (DurableFileTest, AReplaceWhoseFolderSyncFailedSaysTheTargetWasReplaced)
{
    const auto target = folder.getChildFile ("Whole.mid");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto data = bytes (200);
    juce::String problem;
    bool replacedAnyway = false;
    {
        ScopedFailingSyncs failing (folder);
        EXPECT_FALSE (UserFiles::DurableFile::replace (target, data.getData(), data.getSize(), problem, &replacedAnyway));
    }
    // It said the target was as it was: it held the new bytes.
    EXPECT_TRUE (replacedAnyway);
    EXPECT_EQ (contentOf (target), data);
    EXPECT_TRUE (problem.contains ("was replaced")) << problem;
    EXPECT_TRUE (problem.contains ("could not be synced")) << problem;

    // A write that failed before the rename leaves the target as it was, and says so.
    {
        ScopedFileSizeLimit limit (10);
        ASSERT_TRUE (limit.isApplied());
        EXPECT_FALSE (UserFiles::DurableFile::replace (target, data.getData(), data.getSize(), problem, &replacedAnyway));
    }
    EXPECT_FALSE (replacedAnyway);
    EXPECT_EQ (contentOf (target), data);
}

TEST_F (DurableFileTest, AKilledWritersTemporaryFilesGoButNeverALivingOnesOrAnotherFile)
{
    const auto hourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto make = [this, hourAgo] (const juce::String& name, bool old)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("part of a take"));
        if (old)
        {
            EXPECT_TRUE (f.setLastModificationTime (hourAgo));
        }
        return f;
    };

    // Left by writers that were killed.
    make (".Take 1.mid.writing-1a2b3c4d", true);
    make (".Take 2.journal.making-ff", true);
    // A living writer's, in this or another program sharing the folder: it holds it.
    const auto living = make (".Take 3.mid.writing-abc", true);
    const int held = ::open (living.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);
    // One just made, whose writer may not have locked it yet.
    make (".Take 4.mid.writing-12", false);
    // Names the organ does not give, and a link with one of its names.
    make (".notes.writing-mine", true);
    make ("Take 5.mid.writing-12", true);
    make (".Take 6.mid.writing-123456789", true);
    const auto users = make ("users.txt", true);
    ASSERT_TRUE (users.createSymbolicLink (folder.getChildFile (".Take 7.mid.writing-77"), true));

    EXPECT_EQ (UserFiles::DurableFile::removeAbandonedTemporaries (folder), 2);
    EXPECT_EQ (namesInFolder(), (juce::StringArray { ".Take 3.mid.writing-abc", ".Take 4.mid.writing-12", ".Take 6.mid.writing-123456789",
                                                     ".Take 7.mid.writing-77", ".notes.writing-mine", "Take 5.mid.writing-12", "users.txt" }));
    EXPECT_EQ (users.loadFileAsString(), "part of a take");

    // Let go by its writer (which died): it goes at the next start.
    ::close (held);
    EXPECT_EQ (UserFiles::DurableFile::removeAbandonedTemporaries (folder), 1);
    EXPECT_FALSE (living.exists());
}

TEST_F (DurableFileTest, AJournalsRemovalIsSynced)
{
    // A removal a power cut undoes brings the take back a second time.
    const auto target = folder.getChildFile ("Take.journal");
    UserFiles::JournalFile journal;
    ASSERT_TRUE (journal.create (target));
    const auto folderSyncs = SyncCount::of (folder);
    EXPECT_TRUE (journal.remove());
    EXPECT_FALSE (target.exists());
    EXPECT_GT (SyncCount::of (folder), folderSyncs);
}
