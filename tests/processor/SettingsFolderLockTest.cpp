// The shared settings folder locked by another program: another organ between its
// reading and its writing of the settings, one stopped there (Ctrl-Z), or a folder
// that cannot be locked at all. Every save waited five seconds for the lock on the
// message thread (an instance took ten seconds to make), said nothing, and then wrote
// as though it held the lock.

#include "core/files/LockedWriteQueue.h"
#include "ProcessorSupport.h"
#include "support/ForeignLockHolder.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Far below the five seconds a save waited, far above a save's own work. */
constexpr auto atOnce = std::chrono::milliseconds (2500);

juce::PropertiesFile::Options savingAtOnce()
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 0;
    return options;
}

juce::String valueInFile (const char* key)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    return SharedSettingsFile (CleanSettingsFolder::globals(), options).getValue (key);
}

/** A settings file with one value of its own, written before the lock is taken. */
juce::MemoryBlock seedFile()
{
    {
        SharedSettingsFile seed (CleanSettingsFolder::globals(), savingAtOnce());
        seed.setSharedValue ("Kept", "before");
    }
    juce::MemoryBlock bytes;
    CleanSettingsFolder::globals().loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock bytesOnDisk()
{
    juce::MemoryBlock bytes;
    CleanSettingsFolder::globals().loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (SettingsFolderLock, ASaveWithTheLockHeldElsewhereReturnsAtOnceIsToldAndWritesOnceItIsFree)
{
    CleanSettingsFolder clean;
    const auto before = seedFile();
    ASSERT_GT (before.getSize(), 0u);
    ForeignLockHolder other (CleanSettingsFolder::folder());
    ASSERT_TRUE (other.isHolding());

    SharedSettingsFile instance (CleanSettingsFolder::globals(), savingAtOnce());
    juce::StringArray told;
    instance.onFileReport = [&told] (const juce::String& line) { told.add (line); };

    const auto started = Clock::now();
    instance.setSharedValue ("MidiChannelUpper", "4");
    EXPECT_LT (Clock::now() - started, atOnce) << "the save returns at once";
    instance.setSharedValue ("MidiChannelLower", "5");

    EXPECT_EQ (bytesOnDisk(), before) << "nothing written without the lock";
    ASSERT_EQ (told.size(), 1) << "told once: " << told.joinIntoString ("\n");
    EXPECT_TRUE (told[0].contains (CleanSettingsFolder::folder().getFullPathName()) && told[0].contains ("locked by another program"))
        << told[0];
    EXPECT_EQ (instance.getValue ("MidiChannelUpper"), "4") << "the instance goes on with its values";

    // Once the other lets go, the pending values are written, merged as ever.
    other.release();
    EXPECT_TRUE (MessagePump::until ([] { return valueInFile ("MidiChannelLower") == "5"; }));
    EXPECT_EQ (valueInFile ("MidiChannelUpper"), "4");
    EXPECT_EQ (valueInFile ("Kept"), "before");
    EXPECT_EQ (told.size(), 1);
}

TEST (SettingsFolderLock, AnInstanceMadeAndEndedWhileTheLockIsHeldElsewhereWaitsForNothingAndLosesNothing)
{
    CleanSettingsFolder clean;
    const auto before = seedFile();
    ForeignLockHolder other (CleanSettingsFolder::folder());
    ASSERT_TRUE (other.isHolding());

    auto made = Clock::now();
    auto organ = std::make_unique<PluginProjectAudioProcessor>();
    EXPECT_LT (Clock::now() - made, atOnce + atOnce) << "an instance is made at once";
    const auto reports = organ->takeRecoveryReports().joinIntoString ("\n");
    EXPECT_TRUE (reports.contains ("locked by another program")) << reports;

    organ->setGlobalSetting ("MidiChannelUpper", "7");
    const auto ended = Clock::now();
    organ.reset();
    EXPECT_LT (Clock::now() - ended, atOnce) << "an instance ends at once";
    EXPECT_EQ (bytesOnDisk(), before) << "nothing written without the lock";

    // What it could not write is written by the process's writer once the lock is free.
    EXPECT_GE (UserFiles::LockedWriteQueue::get().getNumWaiting(), 1);
    other.release();
    EXPECT_TRUE (UserFiles::LockedWriteQueue::get().waitUntilDone (60000));
    EXPECT_EQ (valueInFile ("MidiChannelUpper"), "7");
    EXPECT_EQ (valueInFile ("Kept"), "before");
}

TEST (SettingsFolderLock, AFolderThatCannotBeLockedIsToldAndNotWrittenAsThoughItWere)
{
    CleanSettingsFolder clean;
    const auto before = seedFile();
    // Something no lock can be taken on where the lock file goes.
    const auto lockFile = UserFiles::FolderLock::lockFileOf (CleanSettingsFolder::folder());
    ASSERT_EQ (::mkfifo (lockFile.getFullPathName().toRawUTF8(), 0644), 0);

    {
        SharedSettingsFile instance (CleanSettingsFolder::globals(), savingAtOnce());
        juce::StringArray told;
        instance.onFileReport = [&told] (const juce::String& line) { told.add (line); };
        instance.setSharedValue ("MidiChannelUpper", "4");
        EXPECT_FALSE (instance.saveShared());
        EXPECT_EQ (bytesOnDisk(), before);
        ASSERT_EQ (told.size(), 1) << told.joinIntoString ("\n");
        EXPECT_TRUE (told[0].contains ("cannot be locked")) << told[0];

        // Able to be locked again, the pending value goes in.
        ASSERT_TRUE (lockFile.deleteFile());
        EXPECT_TRUE (instance.saveShared());
    }
    EXPECT_EQ (valueInFile ("MidiChannelUpper"), "4");
}
