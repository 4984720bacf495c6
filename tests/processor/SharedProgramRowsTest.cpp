// Every instance reads the same program bank: its rows are kept once per process, not once
// per instance, and a change through one instance's bank never shows in another's until
// that one reads the file again.

#include "tests/processor/ProgramTestSupport.h"
#include "support/HeapInUse.h"

using namespace ProgramTests;

namespace
{
/** What a list shows of each program: ID, name and every stored value. */
juce::StringArray summary (const juce::Array<ProgramRecord>& programs)
{
    juce::StringArray lines;
    for (const auto& p : programs)
    {
        juce::String line;
        line << p.id << " " << p.name << " " << p.programChange;
        for (const auto& row : p.parameters)
            line << " " << row.id << "=" << row.defaultValue;
        lines.add (line);
    }
    return lines;
}
} // namespace

TEST_F (ProgramBankTest, AFurtherBankKeepsNoCopyOfTheRowsAnotherAlreadyRead)
{
    auto& first = makeBank();   // the factory bank, written and read
    ASSERT_GE (first.getNumPrograms(), 100);

    // What one copy of the rows takes: the list as a caller gets it.
    const auto beforeCopy = heapBytesInUse();
    const auto copy = first.getPrograms();
    const auto rowsBytes = heapBytesInUse() - beforeCopy;
    ASSERT_GT (rowsBytes, 500 * 1000) << "a hundred programs of every control";

    const auto before = heapBytesInUse();
    ProgramBank second (folder, "ZW6-II", processor->getParameters());
    const auto kept = heapBytesInUse() - before;

    EXPECT_EQ (summary (second.getPrograms()), summary (copy));
    EXPECT_LT (kept, rowsBytes / 8) << "the second bank kept " << kept << " bytes; one copy of the rows is " << rowsBytes;
}

TEST_F (ProgramBankTest, AChangeInOneInstanceNeverShowsInAnotherUntilItReadsTheFile)
{
    // Two instances of the organ on the same settings folder, both reading the factory bank.
    makeBank();
    PluginProjectAudioProcessor one, other;
    auto& a = *one.programManager;
    auto& b = *other.programManager;
    const auto original = summary (b.getPrograms());
    ASSERT_EQ (summary (a.getPrograms()), original);
    ASSERT_GE (original.size(), 4);

    // Changes that edit the list in memory before they write: one whose write fails (the
    // list goes back to the file) and one that is written.
    {
        ScopedFileSizeLimit limit (16);
        EXPECT_FALSE (a.moveProgram (0, 3));
    }
    EXPECT_EQ (summary (a.getPrograms()), original) << "the failed move left the list as the file has it";
    EXPECT_EQ (summary (b.getPrograms()), original);

    ASSERT_TRUE (a.moveProgram (0, 3));
    a.setProgramAttribute (1, "Name", "Moved By One");
    const auto changed = summary (a.getPrograms());
    EXPECT_NE (changed, original);
    EXPECT_EQ (summary (b.getPrograms()), original) << "the other instance still shows the bank as it read it";

    // A third instance reads the file as it is now; the other one, when it reads again.
    PluginProjectAudioProcessor third;
    EXPECT_EQ (summary (third.programManager->getPrograms()), changed);
    EXPECT_TRUE (b.reloadIfChangedOnDisk());
    EXPECT_EQ (summary (b.getPrograms()), changed);

    // And the first instance's later change shows in neither until they read it.
    a.setProgramAttribute (2, "Name", "Changed Again");
    EXPECT_EQ (summary (b.getPrograms()), changed);
    EXPECT_EQ (summary (third.programManager->getPrograms()), changed);
}

TEST_F (ProgramBankTest, TheProcessKeepsTheRowsOfAParsedBankButNotItsWholeDocument)
{
    // A bank as large as the factory's: a hundred programs of every control.
    std::vector<ProgramEntry> entries;
    for (int id = 0; id < 100; ++id)
    {
        ProgramEntry entry { id, "Program " + juce::String (id), {} };
        for (int row = 0; row < numControls; ++row)
            entry.rows.add (juce::String (controlInfoTable[(size_t) row].id) + "=" + juce::String ((id + row) % 10 / 10.0));
        entries.push_back (std::move (entry));
    }

    // The process keeps one parsed bank, the last it read: a small one first, so that
    // what the large one keeps is not hidden by the freeing of the factory bank.
    makeBankFrom (bankText ({ { 0, "Small", { "sld_Volume=0.5" } } }));
    bank.reset();

    writeBank (bankText (entries));
    const auto fileBytes = bankFile().getSize();

    const auto before = heapBytesInUse();
    std::ptrdiff_t rowsBytes = 0;
    {
        auto& b = makeBank();
        ASSERT_EQ (b.getNumPrograms(), 100);
        const auto beforeCopy = heapBytesInUse();
        const auto copy = b.getPrograms();
        rowsBytes = heapBytesInUse() - beforeCopy;
    }
    bank.reset();
    const auto kept = heapBytesInUse() - before;

    // What the process keeps for the next instance: the bytes it compares, the rows it
    // shares and the first program; the parsed document is several times the rows.
    EXPECT_LT (kept, fileBytes + rowsBytes + 512 * 1024)
        << "kept " << kept << " bytes for a file of " << fileBytes << " bytes and rows of " << rowsBytes;
}
