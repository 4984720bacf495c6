// The journals in the takes folder when the organ starts, as a power cut, a damaged disk
// or the user left them: each is read by the processor as it is made, what could be read
// is kept and told, the damaged journal is kept aside, and a file of the user's that has
// a journal's name is left as it is (all three were deleted without a word).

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
