// The bank's backup is read when every instance starts: a FIFO in its place must be
// refused like any unreadable file, never block the start.

#include "ProgramTestSupport.h"
#include "support/FifoWatchdog.h"

#include <gtest/gtest.h>

using namespace ProgramTests;

namespace
{
const std::vector<ProgramEntry> userBank {
    { 0, "First", { "sld_Volume=0.25" } },
    { 1, "Second", { "sld_Volume=0.5" } },
};
}

TEST_F (ProgramBankTest, ABackupThatIsAFifoDoesNotBlockTheStart)
{
    // The bank as a save writes it, so that the start compares it with its backup.
    writeBank (bankText (userBank));
    makeBank();
    bank.reset();
    ASSERT_TRUE (backupFile().deleteFile());
    ASSERT_EQ (mkfifo (backupFile().getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (endsWithoutAWriter (backupFile(), [this] { makeBank(); })) << "the start blocked opening the FIFO";

    ASSERT_EQ (bank->getNumPrograms(), 2);
    EXPECT_EQ (bank->getProgramName (1), juce::String ("Second"));
    EXPECT_TRUE (filesMovedAside().isEmpty()) << "the bank itself was readable";
}
