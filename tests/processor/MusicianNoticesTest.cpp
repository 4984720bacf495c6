// The notices and marks of the settings folder's "Notices" folder are read and removed
// only when the organ wrote them: a "Notices" folder that is a link to a folder of the
// user's is neither read nor written (the user's own notices were shown and deleted),
// a notice that is a link is not followed, one larger than any the organ writes is not
// read and not deleted unseen, and a plain file with a mark's name is no mark. A notice
// goes once it was shown: a process that took it and ended before showing it leaves it
// whole, under its own name, to the next (an earlier version hid it under another name
// first, and a kill in between lost it: such a hidden notice is shown now).

#include "core/files/JournalFile.h"
#include "processor/MusicianNotices.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File notices() { return MusicianNotices::folderIn (CleanSettingsFolder::folder()); }

/** A name the organ gives its notices, "Notice <ms> <pid>-<hex>.notice". */
juce::File organsNotice (int n) { return notices().getChildFile ("Notice 00017000000000" + juce::String (n) + " 4242-abc.notice"); }

/** Every name in the folder, hidden ones too. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.addIfNotAlreadyThere (f.getFileName());
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.addIfNotAlreadyThere (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (MusicianNotices, ANoticesFolderThatIsALinkIsNeitherReadNorWritten)
{
    CleanSettingsFolder clean;
    ASSERT_TRUE (CleanSettingsFolder::folder().createDirectory());
    const auto users = CleanSettingsFolder::folder().getSiblingFile ("zw6-users-letters");
    users.deleteRecursively();
    ASSERT_TRUE (users.createDirectory());
    const auto theirs = users.getChildFile ("Notice 000170000000001 1-a.notice");
    ASSERT_TRUE (theirs.replaceWithText ("my own reminder"));
    const auto theirMark = users.getChildFile ("Unjournaled 000170000000001 1-a.mark");
    ASSERT_TRUE (theirMark.replaceWithText ("my own mark"));
    ASSERT_EQ (::chmod (theirMark.getFullPathName().toRawUTF8(), 0600), 0);   // as the organ makes marks
    ASSERT_TRUE (users.createSymbolicLink (notices(), true));

    // Through the organ as it starts and its window opens.
    {
        PluginProjectAudioProcessor p;
        const auto told = p.takeRecoveryReports().joinIntoString ("\n");
        EXPECT_FALSE (told.contains ("my own")) << told;
    }
    EXPECT_EQ (theirs.loadFileAsString(), "my own reminder");
    EXPECT_EQ (theirMark.loadFileAsString(), "my own mark");

    // Nothing is written into the user's folder either.
    juce::String problem;
    EXPECT_FALSE (MusicianNotices::post (CleanSettingsFolder::folder(), { "a line" }, &problem));
    EXPECT_TRUE (problem.contains ("is a link")) << problem;
    MusicianNotices::UnjournaledMark mark;
    EXPECT_FALSE (mark.make (CleanSettingsFolder::folder(), "a take"));
    EXPECT_EQ (namesIn (users), (juce::StringArray { theirs.getFileName(), theirMark.getFileName() }));
    users.deleteRecursively();
}

TEST (MusicianNotices, OnlyTheOrgansOwnNoticesAndMarksAreShownAndRemoved)
{
    CleanSettingsFolder clean;
    ASSERT_TRUE (MusicianNotices::post (CleanSettingsFolder::folder(), { "the organ's notice" }));
    ASSERT_TRUE (notices().isDirectory());

    // A notice that is a link to a file of the user's.
    const auto letter = CleanSettingsFolder::folder().getSiblingFile ("zw6-users-letter.txt");
    ASSERT_TRUE (letter.replaceWithText ("Dear organist"));
    ASSERT_TRUE (letter.createSymbolicLink (organsNotice (1), true));
    // One of 100 MB (a hole, as a file system leaves it): read whole and deleted unseen.
    const auto huge = organsNotice (2);
    ASSERT_TRUE (huge.replaceWithText ("a notice nobody wrote"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 100 * 1024 * 1024), 0);
    // A plain file with a mark's name, as a user makes them (readable by others).
    const auto plainMark = notices().getChildFile ("Unjournaled 000170000000003 77-beef.mark");
    ASSERT_TRUE (plainMark.replaceWithText ("not the organ's mark"));
    ASSERT_EQ (::chmod (plainMark.getFullPathName().toRawUTF8(), 0644), 0);
    // A file of another name.
    const auto other = notices().getChildFile ("todo.notice");
    ASSERT_TRUE (other.replaceWithText ("buy strings"));
    // A mark a program killed while it recorded left (made as the organ makes them, its
    // lock gone with it).
    const auto deadMark = notices().getChildFile ("Unjournaled 000170000000004 78-cafe.mark");
    {
        UserFiles::JournalFile made;
        ASSERT_TRUE (made.create (deadMark));
        const juce::String line = "A take recorded from 2024-03-09 21:15:30 had no journal.\n";
        ASSERT_TRUE (made.append (line.toRawUTF8(), line.getNumBytesAsUTF8()));
    }

    const auto said = MusicianNotices::noticeDeadMarks (CleanSettingsFolder::folder());
    EXPECT_EQ (said, juce::StringArray { "A take recorded from 2024-03-09 21:15:30 had no journal." });
    EXPECT_FALSE (deadMark.exists());
    EXPECT_EQ (plainMark.loadFileAsString(), "not the organ's mark");

    auto taken = MusicianNotices::take (CleanSettingsFolder::folder());
    EXPECT_EQ (taken.lines.size(), 2) << taken.lines.joinIntoString ("\n");
    EXPECT_TRUE (taken.lines.contains ("the organ's notice"));
    EXPECT_TRUE (taken.lines.contains ("A take recorded from 2024-03-09 21:15:30 had no journal."));
    taken.shown();

    EXPECT_EQ (letter.loadFileAsString(), "Dear organist");
    EXPECT_TRUE (organsNotice (1).isSymbolicLink());
    EXPECT_EQ (huge.getSize(), (juce::int64) 100 * 1024 * 1024) << "not deleted unseen";
    EXPECT_EQ (other.loadFileAsString(), "buy strings");
    EXPECT_EQ (namesIn (notices()), (juce::StringArray { organsNotice (1).getFileName(), huge.getFileName(), plainMark.getFileName(),
                                                         other.getFileName() }))
        << "the organ's own went, and nothing hidden was left";
    letter.deleteFile();
}

TEST (MusicianNotices, ANoticeGoesOnlyOnceShownAndIsShownByOneProcess)
{
    CleanSettingsFolder clean;
    ASSERT_TRUE (MusicianNotices::post (CleanSettingsFolder::folder(), { "a take was kept" }));
    const auto before = namesIn (notices());
    ASSERT_EQ (before.size(), 1);

    {
        // Taken, and the process ends before it shows it (it was renamed to a hidden
        // name and lost).
        auto taken = MusicianNotices::take (CleanSettingsFolder::folder());
        EXPECT_EQ (taken.lines, juce::StringArray { "a take was kept" });

        // Meanwhile another process finds it held.
        EXPECT_TRUE (MusicianNotices::take (CleanSettingsFolder::folder()).lines.isEmpty());
    }
    EXPECT_EQ (namesIn (notices()), before) << "left whole, under its own name";

    // One an earlier version hid as it took it, and was killed before it showed it.
    const auto hidden = notices().getChildFile (".taken 31337 Notice 000170000000009 31337-9.notice");
    ASSERT_TRUE (hidden.replaceWithText ("an older take was kept"));

    // Shown through an organ's window: then it goes.
    {
        PluginProjectAudioProcessor p;
        juce::StringArray shown;
        p.showRecoveryReports ([&] (const juce::StringArray& lines)
        {
            shown = lines;
            EXPECT_EQ (namesIn (notices()).size(), 2) << "still there while they are shown";
        });
        EXPECT_TRUE (shown.contains ("a take was kept")) << shown.joinIntoString ("\n");
        EXPECT_LT (shown.indexOf ("an older take was kept"), shown.indexOf ("a take was kept")) << "oldest first";
        EXPECT_GE (shown.indexOf ("an older take was kept"), 0);
    }
    EXPECT_TRUE (namesIn (notices()).isEmpty());
}
