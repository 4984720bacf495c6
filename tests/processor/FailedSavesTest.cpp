// Saves that cannot be written (a read-only settings folder, a full disk) are told to the
// user as the bank's are, and leave every file, and the lists read from them, as they
// were; the settings and the map try again at their next save.

#include "ProcessorSupport.h"
#include "ProgramTestSupport.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SubPresets.h"
#include "support/ScopedImmutable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
enum class Failure
{
    readOnlyFolder,
    fullDisk
};

/** Every write into the settings folder fails while this lives: the folder marked
    immutable, or the process held to files of 16 bytes (every file of ours is longer). */
struct ScopedFailingWrites
{
    ScopedFailingWrites (Failure kind, const juce::File& folder)
    {
        if (kind == Failure::readOnlyFolder)
            immutable = std::make_unique<ScopedImmutable> (folder);
        else
            sizeLimit = std::make_unique<ProgramTests::ScopedFileSizeLimit> (16);
    }

    bool inForce() const { return immutable == nullptr || immutable->isApplied(); }

    std::unique_ptr<ScopedImmutable> immutable;
    std::unique_ptr<ProgramTests::ScopedFileSizeLimit> sizeLimit;
};

/** Every file of the folder by name, with its bytes. */
std::map<juce::String, juce::MemoryBlock> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        f.loadFileAsData (files[f.getFileName()]);
    return files;
}

int programsIn (const juce::File& bankFile)
{
    const auto root = juce::parseXML (bankFile);
    return root != nullptr ? root->getNumChildElements() : -1;
}

juce::String textOf (const juce::File& f)
{
    return f.loadFileAsString();
}

struct FailedSaves : ::testing::TestWithParam<Failure>
{
    CleanSettingsFolder clean;
};
} // namespace

TEST_P (FailedSaves, AreReportedAndLeaveTheFilesAndTheListsAsTheFilesAre)
{
    PluginProjectAudioProcessor p;
    const auto folder = CleanSettingsFolder::folder();
    auto& map = *p.midiMapManager;
    auto& bank = *p.programManager;

    p.storeSubPreset (SubPresets::rotary, "Kept");
    ASSERT_TRUE (p.settingsFile->saveShared());
    ASSERT_TRUE (map.save());
    p.takeRecoveryReports();

    const auto filesBefore = filesIn (folder);
    const auto rotaryNames = SubPresets::getSubPresetNames (p.presetFolder, SubPresets::rotaryFileName);
    ASSERT_TRUE (rotaryNames.contains ("Kept"));
    const int numPrograms = bank.getNumPrograms();
    ASSERT_EQ (programsIn (bank.getBankFile()), numPrograms);
    const int mapChannelBefore = map.getEntry (0)->channel;

    struct Step
    {
        const char* what;
        juce::String fileName;
        std::function<void()> act;
    };
    const Step steps[] {
        { "sub-preset store", SubPresets::rotaryFileName, [&] { p.storeSubPreset (SubPresets::rotary, "Lost"); } },
        { "sub-preset delete", SubPresets::rotaryFileName, [&] { p.deleteSubPreset (SubPresets::rotary, "Kept"); } },
        { "MIDI map", "ZW6-II.midimap", [&]
          {
              auto fields = *map.getEntry (0);
              fields.channel = 9;
              map.setEntryFields (0, fields);   // saves at once
          } },
        { "global settings", "ZW6-II.globals", [&]
          {
              p.setGlobalSetting ("MidiChannelUpper", "7");
              EXPECT_FALSE (p.settingsFile->saveShared());
              // Saved in the background: told once, not at every later attempt.
              EXPECT_FALSE (p.settingsFile->saveShared());
          } },
        { "program store", "ZW6II.programs", [&] { EXPECT_EQ (bank.storeProgram ("Lost"), -1); } },
    };

    {
        ScopedFailingWrites failing (GetParam(), folder);
        if (! failing.inForce())
            GTEST_SKIP() << ScopedImmutable::skipReason;

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.act();

            const auto reports = p.takeRecoveryReports();
            const auto told = reports.joinIntoString ("\n");
            EXPECT_EQ (reports.size(), 1) << told;
            EXPECT_TRUE (told.contains (folder.getChildFile (step.fileName).getFullPathName())) << told;
            EXPECT_TRUE (told.contains ("could not be written")) << told;
        }

        // The lists read from the files show what the files hold.
        EXPECT_EQ (SubPresets::getSubPresetNames (p.presetFolder, SubPresets::rotaryFileName), rotaryNames);
        EXPECT_EQ (bank.getNumPrograms(), numPrograms);
        for (const auto& program : bank.getPrograms())
            EXPECT_NE (program.name, "Lost");
    }

    // Every file as it was, nothing half-written left beside them.
    const auto filesAfter = filesIn (folder);
    ASSERT_EQ (filesAfter.size(), filesBefore.size());
    for (const auto& [name, bytes] : filesBefore)
    {
        ASSERT_EQ (filesAfter.count (name), 1u) << name;
        EXPECT_TRUE (filesAfter.at (name) == bytes) << name;
    }
    EXPECT_EQ (programsIn (bank.getBankFile()), numPrograms);

    // The map and the settings kept what they were given and save it once they can.
    EXPECT_EQ (map.getEntry (0)->channel, 9);
    EXPECT_NE (mapChannelBefore, 9);
    EXPECT_EQ (p.getGlobalSetting ("MidiChannelUpper", {}), juce::String ("7"));
    EXPECT_TRUE (map.save());
    EXPECT_TRUE (p.settingsFile->saveShared());
    EXPECT_TRUE (textOf (folder.getChildFile ("ZW6-II.midimap")).contains ("Channel=\"9\""));
    EXPECT_TRUE (textOf (CleanSettingsFolder::globals()).contains ("name=\"MidiChannelUpper\" val=\"7\""));
    EXPECT_TRUE (p.takeRecoveryReports().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (ReadOnlyFolderAndFullDisk, FailedSaves,
                          ::testing::Values (Failure::readOnlyFolder, Failure::fullDisk),
                          [] (const ::testing::TestParamInfo<Failure>& tested) { return tested.param == Failure::readOnlyFolder ? "ReadOnlyFolder" : "FullDisk"; });
