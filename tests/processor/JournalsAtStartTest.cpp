// The journals in the takes folder when the organ starts, as a power cut, a damaged disk
// or the user left them: each is read by the processor as it is made, what could be read
// is kept and told, the damaged journal is kept aside, and a file of the user's that has
// a journal's name is left as it is (all three were deleted without a word). A journal
// cut inside its last record was told as a whole take, a user's file holding a record
// was taken for a journal, and an empty journal was passed over at every start.

#include "core/files/JournalFile.h"
#include "miditools/takes/TakesFolder.h"
#include "tests/miditools/takes/JournalBytes.h"
#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (JournalsAtStart, DamagedAndForeignJournalsAreToldKeptAsideAndLeftAlone)
{
    CleanSettingsFolder clean;
    const auto takes = TakesFolder::in (CleanSettingsFolder::folder());
    ASSERT_TRUE (takes.createDirectory());

    const auto leave = [&takes] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        UserFiles::JournalFile journal;
        EXPECT_TRUE (journal.create (takes.getChildFile (name)));
        EXPECT_TRUE (journal.append (bytes.getData(), bytes.getSize()));
    };

    // What a power cut leaves of a file not yet synced: a block of zeros.
    auto zeroed = JournalBytes::firstForm (1000);
    std::memset (static_cast<char*> (zeroed.getData()) + 8192, 0, 4096);
    leave ("Take 2024-03-09 21-15-30.journal", zeroed);
    // One changed byte in the header.
    auto header = JournalBytes::current (1000);
    header[9] = (char) 0x7f;
    leave ("Take 2024-03-09 22-00-00.journal", header);
    // The user's.
    const auto users = takes.getChildFile ("practice.journal");
    ASSERT_TRUE (users.replaceWithText ("scales, then the pedal part"));

    PluginProjectAudioProcessor p;
    const auto told = p.takeRecoveryReports().joinIntoString ("\n");

    EXPECT_EQ (users.loadFileAsString(), "scales, then the pedal part");
    const auto kept = takes.findChildFiles (juce::File::findFiles, false, "*.journal.damaged");
    EXPECT_EQ (kept.size(), 2) << told;
    const auto files = takes.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (files.size(), 2) << told;
    for (const auto& f : files)
        EXPECT_TRUE (told.contains (f.getFullPathName())) << told;
    for (const auto& f : kept)
        EXPECT_TRUE (told.contains (f.getFullPathName())) << told;
    EXPECT_TRUE (told.contains ("could not be read")) << told;
    EXPECT_TRUE (told.contains ("header was damaged")) << told;
    // Named by when they were recorded: the first by its journal's name, the second by
    // its header (mended), whatever its name says.
    EXPECT_TRUE (takes.getChildFile ("Take 2024-03-09 21-15-30 (partial).mid").existsAsFile()) << told;
    EXPECT_TRUE (takes.getChildFile ("Take 2024-03-09 21-15-30.mid").existsAsFile()) << told;
}

TEST (JournalsAtStart, EveryLossIsToldAndAForeignFileOrAnEmptyJournalIsNotPassedOver)
{
    CleanSettingsFolder clean;
    const auto takes = TakesFolder::in (CleanSettingsFolder::folder());
    ASSERT_TRUE (takes.createDirectory());

    // Cut inside its last record (a full disk, a power cut): told as a whole take.
    auto cut = JournalBytes::current (100);
    cut.setSize (cut.getSize() - 4);
    {
        UserFiles::JournalFile journal;
        ASSERT_TRUE (journal.create (takes.getChildFile ("Take 2024-03-09 21-15-30.journal")));
        ASSERT_TRUE (journal.append (cut.getData(), cut.getSize()));
        // What a full disk left: a journal the recorder made and could not write.
        UserFiles::JournalFile empty;
        ASSERT_TRUE (empty.create (takes.getChildFile ("Take 2024-03-10 08-00-00.journal")));
    }
    // A user's binary file that holds bytes of a journal, with no journal's header.
    auto users = JournalBytes::current (3);
    std::memset (users.getData(), 0x11, 28);
    const auto binary = takes.getChildFile ("samples.journal");
    ASSERT_TRUE (binary.replaceWithData (users.getData(), users.getSize()));

    PluginProjectAudioProcessor p;
    const auto told = p.takeRecoveryReports().joinIntoString ("\n");

    EXPECT_TRUE (told.contains ("199 events were recovered, but 1 event")) << told;
    EXPECT_TRUE (takes.getChildFile ("Take 2024-03-09 21-15-30 (partial).mid").existsAsFile()) << told;
    EXPECT_TRUE (told.contains ("Take 2024-03-10 08-00-00.journal was empty")) << told;
    EXPECT_FALSE (takes.getChildFile ("Take 2024-03-10 08-00-00.journal").exists());
    juce::MemoryBlock left;
    ASSERT_TRUE (binary.loadFileAsData (left));
    EXPECT_EQ (left, users);
    EXPECT_FALSE (told.contains ("samples")) << told;
    EXPECT_EQ (takes.findChildFiles (juce::File::findFiles, false, "*.mid").size(), 1) << told;
}
