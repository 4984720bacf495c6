// Links in the settings folder. One that leads into a missing folder, at start or later,
// stays the user's link: its saves fail, told once, and make no folder, until the folder
// is back and they go through it again. A bank linked into a missing folder is told once
// at start. The bank's backup linked to a device, or a device itself, is left alone and
// reported: renaming the new backup over it put a plain file in the device's place.

#include "ProcessorSupport.h"
#include "processor/ProgramBank.h"
#include "support/ScratchDeviceNode.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (SettingsLinks, AGlobalsLinkToAMissingFolderIsKeptAndWrittenThroughOnceTheFolderIsBack)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());

    // The settings kept on a drive that is not mounted when the program starts.
    const auto drive = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unmounted-drive");
    drive.deleteRecursively();
    const auto kept = drive.getChildFile ("settings").getChildFile ("ZW6-II.globals");
    const auto globals = CleanSettingsFolder::globals();
    ASSERT_TRUE (kept.createSymbolicLink (globals, true));

    {
        PluginProjectAudioProcessor p;
        EXPECT_TRUE (globals.isSymbolicLink() && globals.getLinkedTarget() == kept) << "the user's link is kept";
        EXPECT_FALSE (folder.getChildFile ("ZW6-II.globals.unreadable").isSymbolicLink());
        EXPECT_EQ (p.settingsProblem, "The settings file " + globals.getFullPathName() + " could not be written.")
            << "told plainly, once";
        EXPECT_EQ (p.getGlobalSetting ("MidiChannelLower", "default"), juce::String ("default"));

        p.setGlobalSetting ("MidiChannelUpper", "5");
        EXPECT_FALSE (p.settingsFile->saveShared());
        EXPECT_FALSE (drive.exists()) << "a folder was made where the link leads";

        // The drive is mounted, with the user's settings on it: the next save goes
        // through the link and keeps what this instance did not change.
        ASSERT_TRUE (kept.getParentDirectory().createDirectory());
        ASSERT_TRUE (kept.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<PROPERTIES><VALUE name=\"MidiChannelLower\" val=\"4\"/></PROPERTIES>\n"));
        EXPECT_TRUE (p.settingsFile->saveShared());
    }

    EXPECT_TRUE (globals.isSymbolicLink() && globals.getLinkedTarget() == kept);
    const auto written = kept.loadFileAsString();
    EXPECT_TRUE (written.contains ("MidiChannelUpper") && written.contains ("MidiChannelLower")) << written;
    drive.deleteRecursively();
}

TEST (SettingsLinks, AGlobalsLinkWhoseFolderGoesAwayFailsItsSavesAndMakesNoFolder)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());

    // The settings kept on a drive that is unplugged while the program runs.
    const auto drive = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("removable-drive");
    drive.deleteRecursively();
    const auto kept = drive.getChildFile ("settings").getChildFile ("ZW6-II.globals");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<PROPERTIES><VALUE name=\"MidiChannelLower\" val=\"4\"/></PROPERTIES>\n"));
    const auto globals = CleanSettingsFolder::globals();
    ASSERT_TRUE (kept.createSymbolicLink (globals, true));

    const auto failure = "The settings file " + globals.getFullPathName() + " could not be written.";

    {
        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getGlobalSetting ("MidiChannelLower", {}), juce::String ("4"));
        p.takeRecoveryReports();

        ASSERT_TRUE (drive.deleteRecursively());
        p.setGlobalSetting ("MidiChannelUpper", "5");
        EXPECT_FALSE (p.settingsFile->saveShared());
        EXPECT_FALSE (p.settingsFile->saveShared());
        EXPECT_FALSE (drive.exists()) << "a save made the folders the link leads through";
        EXPECT_EQ (p.takeRecoveryReports().joinIntoString ("\n"), failure) << "told once, as any failed save of the settings";
        EXPECT_TRUE (globals.isSymbolicLink()) << "the user's link is left as it is";

        // The drive is back: the next save goes through the link again.
        ASSERT_TRUE (kept.getParentDirectory().createDirectory());
        EXPECT_TRUE (p.settingsFile->saveShared());
        EXPECT_TRUE (globals.isSymbolicLink() && globals.getLinkedTarget() == kept);
        const auto written = kept.loadFileAsString();
        EXPECT_TRUE (written.contains ("MidiChannelUpper") && written.contains ("MidiChannelLower")) << written;

        // Gone again when the program ends with a change still to be saved.
        ASSERT_TRUE (drive.deleteRecursively());
        p.setGlobalSetting ("MidiChannelUpper", "6");
        EXPECT_TRUE (p.settingsFile->needsToBeSaved());
    }

    EXPECT_FALSE (drive.exists()) << "the save at the end made the folders the link leads through";
    EXPECT_TRUE (globals.isSymbolicLink());
    drive.deleteRecursively();
}

TEST (SettingsLinks, ABankLinkIntoAMissingFolderIsToldOnceAtStartAndMakesNoFolder)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());

    const auto missing = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unmounted-bank-drive");
    missing.deleteRecursively();
    const auto bank = folder.getChildFile ("ZW6II.programs");
    ASSERT_TRUE (missing.getChildFile ("banks").getChildFile ("ZW6II.programs").createSymbolicLink (bank, true));

    const auto failure = "The program bank file " + bank.getFullPathName() + " could not be written.";
    const auto timesTold = [&failure] (const juce::StringArray& reports)
    {
        return (int) std::count (reports.begin(), reports.end(), failure);
    };

    {
        PluginProjectAudioProcessor p;
        const auto reports = p.takeRecoveryReports();
        EXPECT_EQ (timesTold (reports), 1) << reports.joinIntoString ("\n");
        EXPECT_EQ (timesTold (p.programManager->getFileReports()), 1);
        EXPECT_TRUE (bank.isSymbolicLink()) << "the user's link is left as it is";

        // Once started, a store the user asks for is told again.
        EXPECT_EQ (p.programManager->storeProgram ("Lost"), -1);
        EXPECT_EQ (timesTold (p.takeRecoveryReports()), 1);
    }

    EXPECT_FALSE (missing.exists()) << "a folder was made where the link leads";
}

TEST (SettingsLinks, ABankBackupOnADeviceLeavesTheDeviceAndIsReported)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());
    const auto scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch-devices");
    scratch.deleteRecursively();
    ASSERT_TRUE (scratch.createDirectory());

    const auto backup = folder.getChildFile ("ZW6II.programs.bak");

    for (const bool throughALink : { true, false })
    {
        SCOPED_TRACE (throughALink ? "a link to a device" : "a device");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        ScratchDeviceNode device (throughALink ? scratch : folder, throughALink ? "scratch-null" : "ZW6II.programs.bak");
        if (! device.made)
            GTEST_SKIP() << ScratchDeviceNode::skipReason;
        if (throughALink)
        {
            ASSERT_TRUE (device.node.createSymbolicLink (backup, true));
        }

        // A first start writes the factory bank, and the backup with it; every store
        // writes the backup again.
        PluginProjectAudioProcessor p;
        ASSERT_GE (p.programManager->storeProgram ("Stored"), 0);

        EXPECT_TRUE (device.stillADevice());
        if (throughALink)
        {
            EXPECT_TRUE (backup.isSymbolicLink() && backup.getLinkedTarget() == device.node);
        }

        const auto reports = p.programManager->getFileReports();
        EXPECT_EQ (reports.size(), 1) << reports.joinIntoString ("\n") << " (told once)";
        EXPECT_EQ (reports[0], "The backup copy of the program bank was not written: " + backup.getFullPathName()
                                   + " is not a regular file.");

        // The bank itself is saved as ever.
        EXPECT_GE (p.programManager->getNumPrograms(), 100);
        EXPECT_TRUE (folder.getChildFile ("ZW6II.programs").loadFileAsString().contains ("Stored"));
    }

    scratch.deleteRecursively();
}
