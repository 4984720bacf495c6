/*
 * Tests of how the program bank reads, checks, rewrites and recovers its file: the embedded
 * factory bank is checked against the bank text format, then banks built from crafted text are
 * loaded through the ProgramBankTest fixture and both the programs in memory and the bytes left on
 * disk are compared. A load that changes anything rewrites the bank file and keeps the text as
 * read in ".bak". A damaged, missing or foreign file is restored from a good backup or replaced by
 * the factory bank, and the damaged bytes are moved aside and reported. Further cases cover failed
 * writes, imports and factory restores that keep the replaced bank as a copy, Latin-1 names,
 * forbidden character references, exact number reading, and texts cut to their bounds.
 */
#include "processor/ProgramXml.h"
#include "processor/StateTextBounds.h"
#include "resources/EmbeddedResources.h"
#include "tests/processor/ProgramTestSupport.h"
#include "support/CountedInstructions.h"
#include "support/StrictXml.h"

#include <cstring>
#include <iterator>

using namespace ProgramTests;

namespace
{
// The factory bank exactly as embedded, or an empty block when the lookup returns null, so the
// tests below fail on an empty text rather than crash.
juce::MemoryBlock factoryBytes()
{
    int size = 0;
    // The lookup reports the resource's length through size; that length, not a terminator, bounds
    // the copy.
    const char* data = EmbeddedResources::lookup ("ZW6II_FactoryBank_xml", size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::String factoryText()
{
    const auto bytes = factoryBytes();
    // Decoded with the explicit byte count, so the text needs no terminating zero.
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}
}

//==============================================================================
TEST (ProgramFactoryBank, IsABankInTheBankTextFormat)
{
    const auto text = factoryText();
    // Without the resource nothing below can run, so this assertion ends the test at once.
    ASSERT_TRUE (text.isNotEmpty());

    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), juce::String ("ZW6II"));

    // The generator writes exactly what the program's own writer writes.
    EXPECT_EQ (ProgramXml::toBankText (*root), text);
    // The header and the root tag are fixed byte for byte, CRLF line ends and the blank line
    // included.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n"));
    EXPECT_TRUE (text.endsWith ("</ZW6II>\r\n"));

    // Each of the 100 children is checked below: tag, attributes and rows.
    ASSERT_EQ (root->getNumChildElements(), 100);
    juce::StringArray names;
    // IDs must run 0, 1, 2 … in document order, so the hundredth program carries ID 99.
    int expectedId = 0;

    for (auto* program : root->getChildIterator())
    {
        // Names the program in any failure reported within this loop.
        SCOPED_TRACE (program->getStringAttribute ("Name").toStdString());
        EXPECT_EQ (program->getTagName(), juce::String ("Program"));
        EXPECT_EQ (program->getStringAttribute ("ID"), juce::String (expectedId++));
        EXPECT_EQ (program->getStringAttribute ("Favorite"), juce::String ("0"));
        // Every factory program carries the text "-1" here, unlike a file that leaves the
        // attribute out.
        EXPECT_EQ (program->getStringAttribute ("ProgramChange"), juce::String ("-1"));
        EXPECT_TRUE (program->getStringAttribute ("Description").isEmpty());
        EXPECT_TRUE (program->getStringAttribute ("Name").isNotEmpty());
        names.add (program->getStringAttribute ("Name"));

        // Every control in table order except the brake, each a normalised value.
        ASSERT_EQ (program->getNumChildElements(), numControls - 1);
        // Walks controlInfoTable in step with the parameter rows, so the rows must follow table
        // order.
        int row = 0;

        for (auto* parameter : program->getChildIterator())
        {
            // When the table row is the brake it is stepped over: if the brake sat at row 5, the
            // sixth parameter would be compared with row 6. The brake is expected at most once,
            // hence the count numControls - 1.
            if (controlInfoTable[(size_t) row].id == "btn_RotaryBrake")
                ++row;

            EXPECT_EQ (parameter->getStringAttribute ("ID"), controlInfoTable[(size_t) row].id);
            // The default of -1 makes a missing or unreadable Value fail the range check instead
            // of passing as zero.
            const double v = parameter->getDoubleAttribute ("Value", -1.0);
            EXPECT_GE (v, 0.0);
            EXPECT_LE (v, 1.0);
            ++row;
        }
    }

    // Case-sensitive removal, so names differing only in case still count as two; any duplicate
    // drops the count below 100.
    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), 100) << "factory program names are unique";
}

//==============================================================================
TEST_F (ProgramBankTest, FirstStartWritesTheFactoryBank)
{
    // The fixture's folder holds no bank yet, so this is a first start.
    auto& b = makeBank();

    EXPECT_EQ (b.getNumPrograms(), 100);
    EXPECT_EQ (b.getPrograms().getReference (0).id, 0);
    EXPECT_EQ (b.getPrograms().getReference (99).id, 99);

    // The bank file is the factory bank in the bank text format, ".bak" its bytes as stored.
    EXPECT_EQ (bankFile().loadFileAsString(), factoryText());
    // The backup keeps the embedded bytes untouched, while the bank file is compared as decoded
    // text.
    EXPECT_EQ (fileBytes (backupFile()), factoryBytes());
    // Nothing was damaged, so nothing is moved aside or reported.
    EXPECT_TRUE (filesMovedAside().isEmpty());
    EXPECT_TRUE (b.getFileReports().isEmpty());

    juce::StringArray loaded;
    for (const auto& p : b.getPrograms())
        loaded.add (p.name);

    // The factory names come back in the order the programs were loaded.
    EXPECT_EQ (b.getFactoryProgramNames(), loaded);
    // What the bank would write now is what is on disk, so memory and file agree after the first
    // start.
    EXPECT_EQ (b.createBankXmlText(), bankFile().loadFileAsString());
}

TEST_F (ProgramBankTest, LoadSortsByIdAndRewritesTheFileKeepingTheOriginalAsBackup)
{
    // IDs out of order and one of them negative, to show the sort and that negative IDs are kept.
    const auto original = bankText ({ { 7, "Seven", { "sld_Volume=0.25" } },
                                      { -2, "Minus Two", {} },
                                      { 3, "Three", {} } });
    auto& b = makeBankFrom (original);

    // Sorted by ascending ID: -2, 3, 7.
    const auto programs = b.getPrograms();
    ASSERT_EQ (programs.size(), 3);
    EXPECT_EQ (programs[0].name, juce::String ("Minus Two"));
    EXPECT_EQ (programs[1].name, juce::String ("Three"));
    EXPECT_EQ (programs[2].name, juce::String ("Seven"));

    // The bank file was rewritten in that sorted order.
    auto root = juce::parseXML (bankFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("ID"), juce::String ("-2"));
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("ID"), juce::String ("7"));
    // ".bak" keeps the text as it was read, not the rewrite.
    EXPECT_EQ (backupFile().loadFileAsString(), original);
}

TEST_F (ProgramBankTest, AttributesAndRowsReadAsWritten)
{
    // A program with no ID, ProgramChange or Description, a Favorite of "yes", sld_Bass given
    // twice, a lowercase "program" child and a sibling that is not a Program.
    writeBank ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n"
               "  <Program Name=\"No ID\" Favorite=\"yes\">\r\n"
               "    <Parameter ID=\"sld_Bass\" Value=\"0.25\"/>\r\n"
               "    <Parameter ID=\"sld_Volume\" Value=\"0.7800000309944153\" ValueString=\"78 %\"/>\r\n"
               "    <Parameter ID=\"sld_Bass\" Value=\"0.5\"/>\r\n"
               "    <program ID=\"sld_Mid\" Value=\"0.5\"/>\r\n"
               "  </Program>\r\n"
               "  <Other ID=\"5\" Name=\"ignored\"/>\r\n"
               "</ZW6II>\r\n");
    auto& b = makeBank();

    // Only the Program element counts; the "Other" element is dropped.
    ASSERT_EQ (b.getNumPrograms(), 1);
    const auto p = b.getPrograms().getFirst();
    // A missing ID reads as 0.
    EXPECT_EQ (p.id, 0);
    EXPECT_EQ (p.programChange, 0) << "a missing ProgramChange reads as 0, not -1";
    // "yes" reads as a favourite and is written back as "1" below.
    EXPECT_TRUE (p.favorite);
    EXPECT_TRUE (p.description.isEmpty());

    // The second sld_Bass replaces the first and moves to the end.
    ASSERT_EQ (p.parameters.size(), 2);
    // Two rows are left: the lowercase "program" row is not read, and the first sld_Bass is gone,
    // so sld_Volume comes first.
    EXPECT_EQ (p.parameters[0].id, juce::String ("sld_Volume"));
    // ValueString is kept as the row's value text.
    EXPECT_EQ (p.parameters[0].valueText, juce::String ("78 %"));
    EXPECT_EQ (p.parameters[1].id, juce::String ("sld_Bass"));
    EXPECT_EQ (p.parameters[1].defaultValue, 0.5f);
    // Rows read from a file carry no name and a cc of -1.
    EXPECT_EQ (p.parameters[0].name, juce::String());
    EXPECT_EQ (p.parameters[0].cc, -1);

    // The load normalised the program, so the file was rewritten.
    const auto text = bankFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("Favorite=\"1\"")) << text;
    // The value text is written back exactly as read, not reformatted from the float.
    EXPECT_TRUE (text.contains ("Value=\"0.7800000309944153\" ValueString=\"78 %\""));
    EXPECT_TRUE (text.contains ("ProgramChange=\"0\""));
    EXPECT_FALSE (text.contains ("Other"));
}

TEST (ProgramRowsCost, ReadingAProgramGrowsWithItsRowsNotTheirSquare)
{
    // Every instance reads the whole bank as it starts: each row used to be looked for
    // among all rows before it. A program of four times the rows (IDs of their own, one
    // given twice) takes about four times the instructions per program read.
    const auto folder = juce::File::createTempFile ("rows");
    // createTempFile gives only an unused name; createDirectory makes it a folder.
    ASSERT_TRUE (folder.createDirectory());
    // Removes the folder even when an assertion below returns early.
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };

    // Four programs, each with rows distinct IDs and then row_0 a second time: rows + 1 elements,
    // of which rows remain.
    auto bank = [] (int rows)
    {
        juce::String text ("<ZW6II>\n");
        for (int program = 0; program < 4; ++program)
        {
            text << "  <Program ID=\"" << program << "\" Name=\"P\">\n";
            for (int r = 0; r < rows; ++r)
                text << "    <Parameter ID=\"row_" << r << "\" Value=\"0.5\"/>\n";
            // The repeat replaces the earlier row_0, so the reader must find it among those
            // already read.
            text << "    <Parameter ID=\"row_0\" Value=\"0.25\"/>\n";
            text << "  </Program>\n";
        }
        return text + "</ZW6II>\n";
    };

    std::vector<juce::File> files;
    // 600 rows is four times 150, the factor the cost is compared over.
    for (int rows : { 150, 600 })
    {
        files.push_back (folder.getChildFile (juce::String (rows) + ".programs"));
        ASSERT_TRUE (files.back().replaceWithText (bank (rows)));
    }

    std::vector<CountedInstructions::Reading> readings;
    // Both files are read as program banks and one reading is filled per file.
    ASSERT_TRUE (CountedInstructions::count ("programs", files, readings));
    // The repeated row adds nothing: 4 programs × 150 distinct rows gives 600.
    EXPECT_EQ (readings[0].read, 4 * 150);
    EXPECT_EQ (readings[1].read, 4 * 600);
    // The allowed growth per item read is 1.4; a cost going with the square of the rows would grow
    // about four times at this ratio.
    EXPECT_TRUE (CountedInstructions::perItemGrowsAtMost (readings[0], readings[1], 1.4));
}

TEST_F (ProgramBankTest, RootWithoutProgramsLoadsEmptyButIsNotAValidBank)
{
    // A root alone, with no Program in it.
    auto& b = makeBankFrom ("<ZW6II></ZW6II>");
    // The empty result is kept, not replaced by the factory bank.
    EXPECT_EQ (b.getNumPrograms(), 0) << "an empty bank is not replaced by the factory bank";
    // Loaded, yet not counted as a valid bank file.
    EXPECT_FALSE (b.isValidBankFile());
    EXPECT_TRUE (b.load());
    // An index past the end gives this fixed placeholder name rather than failing.
    EXPECT_EQ (b.getProgramName (0), juce::String ("PROGRAMS NOT LOADED!"));
}

TEST_F (ProgramBankTest, DuplicateIdsGetFreshIds)
{
    // Three programs share ID 4, with ID 1 between them.
    auto& b = makeBankFrom (bankText ({ { 4, "First Four", {} }, { 4, "Second Four", {} }, { 1, "One", {} },
                                        { 4, "Third Four", {} } }));
    const auto programs = b.getPrograms();
    ASSERT_EQ (programs.size(), 4);
    // ID 1 sorts first; the first 4 keeps its ID and the later ones get 5 and 6, in file order.
    EXPECT_EQ (programs[0].name, juce::String ("One"));
    EXPECT_EQ (programs[1].name, juce::String ("First Four"));
    EXPECT_EQ (programs[1].id, 4);
    EXPECT_EQ (programs[2].name, juce::String ("Second Four"));
    EXPECT_EQ (programs[2].id, 5);
    EXPECT_EQ (programs[3].name, juce::String ("Third Four"));
    EXPECT_EQ (programs[3].id, 6);

    // Every operation now reaches the program it was asked for.
    b.setProgramAttribute (2, "Description", "the second one");
    EXPECT_EQ (b.getPrograms()[2].description, juce::String ("the second one"));
    EXPECT_TRUE (b.getPrograms()[1].description.isEmpty());
}

//==============================================================================
// A damaged bank never costs a program: with a good backup the backup comes back,
// without one the damaged file is kept aside and reported before anything is written.

struct DamageCase
{
    // Names the test instance through the generator in the suite below.
    const char* label;
    // A std::string keeps an explicit length, so bytes after an embedded zero survive.
    std::string content;
};

class ProgramBankDamageTest : public ProgramBankTest, public ::testing::WithParamInterface<DamageCase>
{
protected:
    // Replaces the bank file's contents with these bytes exactly.
    void writeDamaged (const juce::MemoryBlock& bytes)
    {
        juce::FileOutputStream out (bankFile());
        ASSERT_TRUE (out.openedOk());
        // A FileOutputStream on an existing file starts at its end, so it is moved to the start
        // and truncated before the write.
        out.setPosition (0);
        out.truncate();
        out.write (bytes.getData(), bytes.getSize());
    }
};

TEST_P (ProgramBankDamageTest, WithoutBackupTheFileIsKeptAsideAndTheFactoryBankWritten)
{
    // Built with the case's explicit size, so embedded zero bytes are compared too.
    const juce::MemoryBlock damaged (GetParam().content.data(), GetParam().content.size());
    writeDamaged (damaged);

    // No backup exists in this test.
    auto& b = makeBank();

    // With no backup, the factory bank's 100 programs are loaded.
    EXPECT_EQ (b.getNumPrograms(), 100);
    const auto aside = filesMovedAside();
    ASSERT_EQ (aside.size(), 1);
    // The file kept aside holds the damaged bytes unchanged.
    EXPECT_EQ (fileBytes (aside[0]), damaged);
    ASSERT_FALSE (b.getFileReports().isEmpty());
    // The first report gives the kept file's path.
    EXPECT_TRUE (b.getFileReports()[0].contains (aside[0].getFullPathName()));
}

TEST_P (ProgramBankDamageTest, WithAGoodBackupTheBackupComesBack)
{
    // The backup is good and written before the damage, as a previous save would leave it.
    const auto good = bankText ({ { 0, "Kept A", { "sld_Volume=0.25" } }, { 1, "Kept B", {} } });
    ASSERT_TRUE (backupFile().replaceWithText (good));
    const juce::MemoryBlock damaged (GetParam().content.data(), GetParam().content.size());
    writeDamaged (damaged);

    auto& b = makeBank();

    ASSERT_EQ (b.getNumPrograms(), 2);
    EXPECT_EQ (b.getPrograms()[0].name, juce::String ("Kept A"));
    EXPECT_EQ (b.getPrograms()[1].name, juce::String ("Kept B"));
    // The damaged file is still kept aside, even though the backup supplied the programs.
    EXPECT_EQ (filesMovedAside().size(), 1);
    EXPECT_FALSE (b.getFileReports().isEmpty());
}

// Four damaged forms; the generator uses each label as the test's name suffix.
INSTANTIATE_TEST_SUITE_P (
    Program, ProgramBankDamageTest,
    ::testing::Values (DamageCase { "empty", "" },
                       DamageCase { "truncated", "<?xml version=\"1.0\"?>\n<ZW6II>\n  <Program ID=\"0\" Name=\"Half\">\n    <Param" },
                       DamageCase { "garbage", std::string ("\x01\xff\x7fnot xml at all\x00\x02", 19) },
                       DamageCase { "foreignRoot", "<?xml version=\"1.0\"?>\n<Presets><Program ID=\"0\" Name=\"X\"/></Presets>\n" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.label); });

TEST_F (ProgramBankTest, MissingBankComesBackFromItsBackup)
{
    // Only the backup exists; the bank file is missing, not damaged.
    ASSERT_TRUE (backupFile().replaceWithText (bankText ({ { 3, "From Backup", {} } })));
    auto& b = makeBank();
    ASSERT_EQ (b.getNumPrograms(), 1);
    EXPECT_EQ (b.getProgramName (0), juce::String ("From Backup"));
    // A missing file is not damage, so nothing is moved aside.
    EXPECT_TRUE (filesMovedAside().isEmpty());
}

TEST_F (ProgramBankTest, ForeignRootReachingStoreEndsInAUsableBank)
{
    // After a good load the file is swapped for one with a foreign root and the backup removed, so
    // the store meets the foreign file with nothing to fall back on.
    auto& b = makeBankFrom (bankText ({ { 0, "A", {} } }));
    backupFile().deleteFile();
    ASSERT_TRUE (bankFile().replaceWithText ("<Presets><Program ID=\"9\" Name=\"Foreign\"/></Presets>"));

    const int index = b.storeProgram ("Fresh");
    // The result is a bank of one program, "Fresh" at index 0, and a file that is valid again.
    EXPECT_EQ (index, 0);
    EXPECT_EQ (b.getNumPrograms(), 1);
    EXPECT_TRUE (b.isValidBankFile());
    ASSERT_EQ (filesMovedAside().size(), 1);
    // The foreign file was kept aside, not overwritten.
    EXPECT_TRUE (filesMovedAside()[0].loadFileAsString().contains ("Foreign"));
}

TEST_F (ProgramBankTest, AFailedWriteLosesNothing)
{
    auto& b = makeBankFrom (bankText ({ { 0, "Only", { "sld_Volume=0.25" } } }));
    // Both files are captured before the writes, to be compared byte for byte afterwards.
    const auto before = fileBytes (bankFile());
    const auto backupBefore = fileBytes (backupFile());

    {
        // Every write in this scope is refused by the size limit.
        ScopedFileSizeLimit limit (16); // even an empty bank is longer than this
        // A refused store reports -1.
        EXPECT_EQ (b.storeProgram ("New One"), -1);
        EXPECT_FALSE (b.save (true));
        EXPECT_FALSE (b.deleteProgram (0));
        EXPECT_FALSE (b.swapPrograms (0, 0));
        // Neither call returns a result; their effect is checked after the scope.
        b.setProgramAttribute (0, "Name", "Renamed");
        b.assignProgramChanges (true);
    }

    EXPECT_EQ (fileBytes (bankFile()), before);
    EXPECT_EQ (fileBytes (backupFile()), backupBefore);
    ASSERT_EQ (b.getNumPrograms(), 1);
    EXPECT_EQ (b.getProgramName (0), juce::String ("Only"));
    // The refused program-change assignment left memory unchanged too, just as the refused rename
    // kept "Only".
    EXPECT_EQ (b.getPrograms()[0].programChange, -1);
    EXPECT_FALSE (b.getFileReports().isEmpty());
    // Searches only the bank's folder, not below it, for files whose name holds "temp".
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0)
        << "no temporary file is left behind";
}

//==============================================================================
TEST_F (ProgramBankTest, ImportReplacesTheBankOnlyWithAValidBank)
{
    auto& b = makeBankFrom (bankText ({ { 0, "Mine", {} } }));
    const auto mine = bankFile().loadFileAsString();

    const auto elsewhere = folder.getChildFile ("import-source.xml");
    // Refused because the first child is "Other", even though a Program follows it.
    ASSERT_TRUE (elsewhere.replaceWithText ("<ZW6II><Other/><Program ID=\"0\" Name=\"Theirs\"/></ZW6II>"));
    EXPECT_FALSE (b.importBankFile (elsewhere.getFullPathName())) << "first child is not a Program";
    EXPECT_EQ (bankFile().loadFileAsString(), mine);
    EXPECT_EQ (b.getProgramName (0), juce::String ("Mine"));

    EXPECT_FALSE (b.importBankFile (folder.getChildFile ("missing.xml").getFullPathName()));
    // A relative path is refused, as is a URL to a remote resource below.
    EXPECT_FALSE (b.importBankFile ("relative/path.xml"));
    EXPECT_FALSE (b.importBankFromFile (juce::URL ("https://zw6.invalid/bank.xml")));
    EXPECT_EQ (bankFile().loadFileAsString(), mine);

    ASSERT_TRUE (elsewhere.replaceWithText (bankText ({ { 5, "Theirs B", {} }, { 2, "Theirs A", {} } })));
    // A URL to a local file is accepted.
    EXPECT_TRUE (b.importBankFromFile (juce::URL (elsewhere)));
    ASSERT_EQ (b.getNumPrograms(), 2);
    // The imported programs are sorted by ID: 2 before 5.
    EXPECT_EQ (b.getProgramName (0), juce::String ("Theirs A"));
    // The reload rewrote the imported bank and keeps it as read in ".bak".
    EXPECT_EQ (backupFile().loadFileAsString(), elsewhere.loadFileAsString());
    elsewhere.deleteFile();
}

TEST_F (ProgramBankTest, FactoryRestoreAndImportKeepTheUserBankAsACopy)
{
    auto& b = makeBankFrom (bankText ({ { 0, "Mine", {} } }));
    const auto mine = bankFile().loadFileAsString();

    // The user's bank is replaced by the factory bank.
    b.restoreFactoryBank();

    EXPECT_EQ (b.getNumPrograms(), 100);
    EXPECT_EQ (b.getProgramName (0), b.getFactoryProgramNames()[0]);
    // ".bak" follows the reload and holds the factory bytes: the user's bank lives on in
    // a copy of its own beside the bank, reported and importable like any bank.
    EXPECT_EQ (fileBytes (backupFile()), factoryBytes());
    // The copy made of the replaced bank, which the reports name.
    const auto firstCopy = b.getLastKeptBankCopy();
    ASSERT_TRUE (firstCopy.existsAsFile());
    EXPECT_EQ (firstCopy.getParentDirectory(), folder);
    EXPECT_TRUE (firstCopy.hasFileExtension ("programs"));
    EXPECT_EQ (firstCopy.loadFileAsString(), mine);
    EXPECT_TRUE (b.getFileReports().joinIntoString ("\n").contains (firstCopy.getFullPathName()));

    // An import keeps the bank it replaces too, and never overwrites an earlier copy.
    const auto factoryText = bankFile().loadFileAsString();
    const auto source = folder.getChildFile ("import-source.xml");
    ASSERT_TRUE (source.replaceWithText (bankText ({ { 3, "Imported", {} } })));
    ASSERT_TRUE (b.importBankFile (source.getFullPathName()));
    const auto secondCopy = b.getLastKeptBankCopy();
    ASSERT_TRUE (secondCopy.existsAsFile());
    // A second replacement makes a new copy rather than reusing the first.
    EXPECT_NE (secondCopy, firstCopy);
    EXPECT_EQ (secondCopy.loadFileAsString(), factoryText);
    EXPECT_EQ (firstCopy.loadFileAsString(), mine);

    // The kept copy brings the user's programs back.
    ASSERT_TRUE (b.importBankFile (firstCopy.getFullPathName()));
    // The copy reads back like any bank, "Mine" first.
    EXPECT_EQ (b.getProgramName (0), juce::String ("Mine"));
    source.deleteFile();
}

TEST_F (ProgramBankTest, NamesThatAreNotUtf8ReadAsLatin1)
{
    // A bank written by another program in ISO 8859-1: "Caf\xE9" and "Gr\xFC\xDFe".
    const char latin1[] = "<?xml version=\"1.0\"?>\n<ZW6II>\n"
                          "  <Program ID=\"0\" Name=\"Caf\xE9\" Description=\"Gr\xFC\xDF" "e\" Favorite=\"0\" ProgramChange=\"-1\"/>\n"
                          "</ZW6II>\n";
    // sizeof counts the terminating zero, which is left out of the file.
    ASSERT_TRUE (bankFile().replaceWithData (latin1, sizeof (latin1) - 1));

    auto& b = makeBank();
    // The expected name, given as UTF-8.
    const auto cafe = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
    EXPECT_EQ (b.getProgramName (0), cafe);
    EXPECT_EQ (b.getPrograms()[0].description, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")));

    // Rewritten as UTF-8, and after one more edit ".bak" still holds the name.
    b.setProgramAttribute (0, "Favorite", "1");
    // Both the rewritten bank and the backup made after the edit are checked.
    for (const auto& f : { bankFile(), backupFile() })
    {
        const auto bytes = fileBytes (f);
        // Each file's bytes must be valid UTF-8 after the Latin-1 read.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
        auto root = juce::parseXML (f);
        ASSERT_NE (root, nullptr) << f.getFileName();
        EXPECT_EQ (root->getChildByName ("Program")->getStringAttribute ("Name"), cafe) << f.getFileName();
    }
}


TEST_F (ProgramBankTest, ExportsAreWellFormedWhateverCharactersTheNamesHold)
{
    // The framework's parser takes references to characters no XML document may hold
    // ("&#1;", U+FFFE, a surrogate), and its writer writes them back as such references:
    // a bank holding one was exported as files that other XML tools refuse. They are
    // replaced by U+FFFD as the bank reads them and wherever a bank or program is written.
    struct Case { const char* what; const char* written; const char* read; };
    // Each case: what the Name attribute holds as written in the file, and the UTF-8 name the bank
    // is expected to show.
    const Case cases[] = {
        { "a control character", "&#1;Bass", "\xef\xbf\xbd" "Bass" },
        { "U+FFFE", "Lead&#xFFFE;", "Lead\xef\xbf\xbd" },
        { "a surrogate", "&#xD800;Pad", "\xef\xbf\xbd" "Pad" },
        { "tab and line ends, which XML holds", "Tab&#9;Line&#10;&#13;", "Tab\tLine\n\r" },
        { "the last character", "&#x10FFFF;Top", "\xf4\x8f\xbf\xbf" "Top" },
    };

    // An empty refusal from the strict parser counts as well-formed; every check below expects "".
    const auto wellFormed = [] (const juce::String& text)
    {
        return strictXmlRefusal (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    const auto fileWellFormed = [this] (const juce::File& f)
    {
        const auto bytes = fileBytes (f);
        return strictXmlRefusal (bytes.getData(), bytes.getSize());
    };

    // Each program also carries such references in its Description and ValueString, so attributes
    // other than Name are covered.
    juce::String document ("<ZW6II>");
    for (int i = 0; i < (int) std::size (cases); ++i)
        document << "<Program ID=\"" << i << "\" Name=\"" << cases[i].written << "\" Description=\"&#27;d\" Favorite=\"0\""
             << " ProgramChange=\"-1\"><Parameter ID=\"sld_Volume\" Value=\"0.5\" ValueString=\"&#2;v\"/></Program>";
    document << "</ZW6II>";

    // Imported, and exported again: the bank, each program and the host state.
    auto& b = makeBankFrom (bankText ({ { 0, "Mine", {} } }));
    const auto source = folder.getChildFile ("import-source.xml");
    ASSERT_TRUE (source.replaceWithText (document));
    ASSERT_TRUE (b.importBankFile (source.getFullPathName()));
    ASSERT_EQ (b.getNumPrograms(), (int) std::size (cases));

    EXPECT_EQ (wellFormed (b.createBankXmlText()), "");
    EXPECT_EQ (fileWellFormed (bankFile()), "");
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        EXPECT_EQ (b.getProgramName (i), juce::String::fromUTF8 (cases[i].read));
        const auto exported = b.exportProgramXml (i);
        EXPECT_EQ (wellFormed (exported), "");
        // Read back by the framework's parser, the export gives the name as the bank shows it.
        const auto readBack = juce::XmlDocument::parse (exported);
        ASSERT_NE (readBack, nullptr);
        ASSERT_NE (readBack->getFirstChildElement(), nullptr);
        EXPECT_EQ (readBack->getFirstChildElement()->getStringAttribute ("Name"), juce::String::fromUTF8 (cases[i].read));
        // Applying each program puts its texts into the host state, which must be well-formed too.
        ASSERT_TRUE (b.applyProgram (i));
        EXPECT_EQ (wellFormed (b.createStateXml()), "");
    }

    // A bank already in the form a save writes is not written again as it loads: its
    // export is made well-formed all the same.
    const auto asWritten = juce::parseXML (document)->toString();
    // The text is in the form a save writes and the backup matches it, so this load does not
    // rewrite the file.
    ASSERT_TRUE (bankFile().replaceWithData (asWritten.toRawUTF8(), asWritten.getNumBytesAsUTF8()));
    ASSERT_TRUE (bankFile().copyFileTo (backupFile()));
    auto& asSaved = makeBank();
    EXPECT_EQ (wellFormed (asSaved.createBankXmlText()), "");

    // A name typed or pasted with such a character, and a single program imported.
    ASSERT_GE (asSaved.storeProgram (juce::String::fromUTF8 ("Org\x01" "an")), 0);
    EXPECT_EQ (fileWellFormed (bankFile()), "");
    // The stored program comes last, with the control character replaced.
    EXPECT_TRUE (asSaved.getPrograms().getLast().name == juce::String::fromUTF8 ("Org\xef\xbf\xbd" "an"));
    // The rename holds a control character and U+FFFE; each is replaced.
    asSaved.setProgramAttribute (0, "Name", juce::String::fromUTF8 ("Re\x02" "named\xef\xbf\xbe"));
    EXPECT_EQ (fileWellFormed (bankFile()), "");
    EXPECT_EQ (asSaved.getProgramName (0), juce::String::fromUTF8 ("Re\xef\xbf\xbd" "named\xef\xbf\xbd"));
    // The import returns the name it stored, already replaced.
    EXPECT_EQ (asSaved.importProgramXml ("<ZW6II><Program Name=\"&#1;x\" ProgramIndex=\"-1\"/></ZW6II>"),
               juce::String::fromUTF8 ("\xef\xbf\xbd" "x"));
    source.deleteFile();
}

TEST_F (ProgramBankTest, ValuesSurviveLoadAndSaveAsText)
{
    // Four rows, among them the longest text a save writes and the bounds 1.0 and 0.0.
    auto& b = makeBankFrom (bankText ({ { 0, "Exact", { "sld_Volume=0.7800000309944153", "sld_Bass=0.5",
                                                         "sld_Mid=1.0", "sld_Treble=0.0" } } }));
    // Each row's value is held as a float.
    EXPECT_EQ (b.getPrograms()[0].parameters[0].defaultValue, (float) 0.7800000309944153);
    ASSERT_TRUE (b.save (true));
    const auto text = bankFile().loadFileAsString();
    // Saved back as the same text, with 1.0 and 0.0 keeping their ".0".
    EXPECT_TRUE (text.contains ("Value=\"0.7800000309944153\""));
    EXPECT_TRUE (text.contains ("ID=\"sld_Bass\" Value=\"0.5\""));
    EXPECT_TRUE (text.contains ("ID=\"sld_Mid\" Value=\"1.0\""));
    EXPECT_TRUE (text.contains ("ID=\"sld_Treble\" Value=\"0.0\""));
}

TEST_F (ProgramBankTest, StoredValuesReadAsTheFrameworkReadsTheirText)
{
    // Each row's value, in every form a file may hold it, is the number the framework's
    // own reading of the text gives, to the bit: plain decimals, the longest ones a save
    // writes, and the forms past them (more digits than a double holds, exponents, signs,
    // spaces, stray characters, no number at all).
    const char* const texts[] = {
        "0.699999988079071", "0.4199999868869781", "0.7800000309944153", "0.05000000074505806", "0.1", "0.3",
        "1.0", "0", "0.0", "-0.0", "-0.25", ".5", "-.5", "5.", "1234567.8125", "0.9007199254740992", "9007199254740992",
        "9007199254740993", "0.30000000000000004", "0.12345678901234567", "0.000000000000000000000123",
        "0.0000000000000000000001", "0.0000000000000000000000001", "00000000000000000000.5", "1e-3", "2.5E2", " 0.5", "0.5 ", "+0.5", "--1", "0.5.5",
        "0.5abc", "-", ".", "", "nan", "-inf", "0x10",
    };

    // Rows named row_0, row_1 … in the order of the texts, so each has its own ID and position.
    juce::StringArray rows;
    for (size_t i = 0; i < std::size (texts); ++i)
        rows.add ("row_" + juce::String ((int) i) + "=" + texts[i]);
    auto& b = makeBankFrom (bankText ({ { 0, "Values", rows } }));

    const auto read = b.getPrograms()[0].parameters;
    ASSERT_EQ (read.size(), (int) std::size (texts));
    for (int i = 0; i < read.size(); ++i)
    {
        // The expected value is the framework's reading of the same text, cast to float as the
        // bank holds it.
        const auto expected = (float) juce::String (texts[i]).getDoubleValue();
        const auto got = read[i].defaultValue;
        // A bitwise compare, so -0.0 against 0.0 or NaN against NaN is told apart where == would
        // not.
        EXPECT_EQ (std::memcmp (&got, &expected, sizeof got), 0) << "\"" << texts[i] << "\" read as " << got << ", not " << expected;
    }
}

TEST_F (ProgramBankTest, ReplacingAnUnreadableBankKeepsItAside)
{
    auto& b = makeBankFrom (bankText ({ { 0, "Mine", {} } }));
    const auto source = folder.getChildFile ("import-source.xml");
    ASSERT_TRUE (source.replaceWithText (bankText ({ { 0, "Imported", {} } })));

    // The bank file now holds unreadable text.
    ASSERT_TRUE (bankFile().replaceWithText ("<ZW6II><Program"));
    // The import still succeeds and keeps the unreadable file aside.
    EXPECT_TRUE (b.importBankFile (source.getFullPathName()));
    ASSERT_EQ (filesMovedAside().size(), 1);
    EXPECT_EQ (filesMovedAside()[0].loadFileAsString(), juce::String ("<ZW6II><Program"));

    ASSERT_TRUE (bankFile().replaceWithText ("garbage"));
    // A factory restore over unreadable text keeps that file aside too: two by now.
    b.restoreFactoryBank();
    EXPECT_EQ (b.getNumPrograms(), 100);
    EXPECT_EQ (filesMovedAside().size(), 2);
    source.deleteFile();
}

TEST_F (ProgramBankTest, TextsLongerThanTheOrganKeepsAreCutAndTold)
{
    // A bank file or a program document with a name of a million characters was read and
    // kept whole (and a host state the same: see the host checks). Each text is cut to its
    // bound as it is read, and the cut is told, on each road.
    const auto longName = juce::String::repeatedString ("N", 1000000);
    // 50000 characters, longer than the text bound the check below expects.
    const auto longDescription = juce::String::repeatedString ("d", 50000);
    // The long name goes in program 0.
    auto text = bankText ({ { 0, longName, { "sld_Volume=0.25" } }, { 1, "Short", {} } });
    // Both programs get the long description.
    text = text.replace ("Description=\"\"", "Description=\"" + longDescription + "\"", false);

    auto& b = makeBankFrom (text);
    ASSERT_EQ (b.getNumPrograms(), 2);
    // The name is cut to its bound; its first characters are kept.
    EXPECT_EQ (b.getPrograms()[0].name, longName.substring (0, StateTextBounds::mostNameCharacters));
    EXPECT_EQ (b.getPrograms()[0].description.length(), StateTextBounds::mostTextCharacters);
    EXPECT_EQ (b.getPrograms()[1].name, juce::String ("Short"));
    const auto reports = b.getFileReports().joinIntoString ("\n");
    EXPECT_EQ (b.getPrograms()[1].description.length(), StateTextBounds::mostTextCharacters);
    // Three texts were cut: the name and both descriptions; the report gives the longest and where
    // it was.
    EXPECT_TRUE (reports.contains ("held 3 texts longer than the organ keeps (the longest 1000000 characters, Name of Program)")) << reports;

    // A program document, imported.
    juce::XmlElement document ("ZW6II");
    // A program document built in memory with the bank's root tag.
    auto* program = document.createNewChildElement ("Program");
    program->setAttribute ("Name", longName);
    program->createNewChildElement ("Parameter")->setAttribute ("ID", "sld_Volume");
    // The import returns the name as cut, and reports the cut separately.
    const auto imported = b.importProgramXml (document.toString());
    EXPECT_EQ (imported, longName.substring (0, StateTextBounds::mostNameCharacters));
    EXPECT_TRUE (b.getFileReports().joinIntoString ("\n").contains ("The program document held 1 text longer than the organ keeps"))
        << b.getFileReports().joinIntoString ("\n");
}
