// Links in the settings folder. One that leads to a missing folder is moved aside (and
// the report says where it went) instead of the settings being written through it,
// which made that folder. The bank's backup linked to a device, or a device itself,
// is left alone and reported: renaming the new backup over it put a plain file in the
// device's place.

#include "ProcessorSupport.h"
#include "processor/ProgramBank.h"
#include "support/ScratchDeviceNode.h"

#include <gtest/gtest.h>

TEST (SettingsLinks, AGlobalsLinkToAMissingFolderIsMovedAsideAndMakesNoFolder)
{
    CleanSettingsFolder clean;
    const auto folder = CleanSettingsFolder::folder();
    ASSERT_TRUE (folder.createDirectory());

    const auto missing = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unmounted-drive");
    missing.deleteRecursively();
    const auto globals = CleanSettingsFolder::globals();
    ASSERT_TRUE (missing.getChildFile ("settings").getChildFile ("ZW6-II.globals").createSymbolicLink (globals, true));

    {
        PluginProjectAudioProcessor p;
        const auto aside = folder.getChildFile ("ZW6-II.globals.unreadable");
        EXPECT_TRUE (aside.isSymbolicLink()) << "the link itself is kept aside";
        EXPECT_TRUE (p.settingsProblem.contains ("moved to " + aside.getFullPathName())) << p.settingsProblem;

        p.setGlobalSetting ("MidiChannelUpper", "5");
        EXPECT_TRUE (p.settingsFile->saveShared());
    }

    EXPECT_FALSE (missing.exists()) << "a folder was made where the link leads";
    EXPECT_FALSE (globals.isSymbolicLink());
    EXPECT_TRUE (globals.loadFileAsString().contains ("MidiChannelUpper"));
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
