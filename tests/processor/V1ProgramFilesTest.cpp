/*
 * Tests conversion between program XML documents (a root holding a Program element with Parameter
 * rows) and the fixed-size binary V1 program blocks and 128-slot banks. The helpers build a
 * program document from "id=value" rows, parse bytes back into a V1ProgramBlock, find a record by
 * legacy ID, read a control's value from a document, make a named block with its magic set, and
 * lay blocks into a zeroed bank. The tests pin the byte layout of one 6696-byte block and the
 * integer form of values. They also cover import rules such as the first record winning, NaN and
 * out-of-range values, and bounded text fields, and check name truncation, a full round trip, and
 * bank size, identity, skipping and the 128-block cap.
 */
#include "core/ControlTable.h"
#include "processor/ProgramXml.h"
#include "processor/V1ProgramBlock.h"
#include "processor/V1ProgramConverters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds a root "ZW6II" with one Program of ID 0, each row split at its first "=" into a
// Parameter; for example "sld_Volume=0.5" gives ID "sld_Volume" and Value 0.5.
juce::String programDocument (const juce::String& name, const juce::StringArray& rows)
{
    juce::XmlElement root ("ZW6II");
    auto* p = root.createNewChildElement ("Program");
    p->setAttribute ("ID", 0);
    p->setAttribute ("Name", name);

    for (const auto& row : rows)
    {
        auto* r = p->createNewChildElement ("Parameter");
        r->setAttribute ("ID", row.upToFirstOccurrenceOf ("=", false, false));
        // The value passes through getFloatValue, so it is already a float when stored; this is
        // what lets later tests compare a record's floatValue exactly with their float cases.
        r->setAttribute ("Value", (double) row.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    }

    return root.toString();
}

V1ProgramBlock blockOf (const juce::MemoryBlock& bytes)
{
    return V1ProgramBlock::fromBytes (bytes.getData(), bytes.getSize());
}

// Linear search that returns the first record whose ID text matches, or nullptr when none does.
const V1ParameterRecord* recordFor (const V1ProgramBlock& block, const char* legacyId)
{
    for (const auto& r : block.records)
        if (r.getIdText() == legacyId)
            return &r;
    return nullptr;
}

// Takes the first Parameter under Program with a matching ID; -1 marks a control with no row.
double valueOf (const juce::XmlElement& root, const char* controlId)
{
    auto* program = root.getChildByName ("Program");
    for (auto* p : program->getChildIterator())
        if (p->getStringAttribute ("ID") == controlId)
            return p->getDoubleAttribute ("Value");
    return -1.0;
}

V1ProgramBlock namedBlock (const char* name)
{
    V1ProgramBlock block;
    initV1ProgramBlock (block);
    // The magic is set after initialisation so that converters treat the block as a program; bank
    // tests overwrite it to make a foreign block.
    block.magic = V1ProgramBlock::magicValue;
    block.setName (name);
    return block;
}

juce::MemoryBlock bankOf (const std::vector<V1ProgramBlock>& blocks)
{
    // The bank starts zero-filled, and block k goes at k * sizeInBytes, so every slot after the
    // given blocks stays all zero.
    juce::MemoryBlock bank (V1ProgramBlock::bankSizeInBytes, true);
    for (size_t k = 0; k < blocks.size(); ++k)
        blocks[k].writeTo (static_cast<char*> (bank.getData()) + k * V1ProgramBlock::sizeInBytes);
    return bank;
}
}

//==============================================================================
TEST (V1ProgramFiles, BlockLayoutOnDisk)
{
    const auto bytes = convertProgramXmlToV1 (programDocument ("Layout", { "sld_Volume=0.5" }));
    // One program converts to exactly one block: magic at 0, zero bytes 4 to 8, name from 8, first
    // record at 296 with a 16-byte ID, its int at +16 and its float at +20.
    ASSERT_EQ (bytes.getSize(), 6696u);
    const auto* b = static_cast<const char*> (bytes.getData());

    EXPECT_EQ (std::string (b, 4), "26WZ") << "'ZW62' stored little-endian";
    EXPECT_EQ (std::string (b + 8), "Layout");
    EXPECT_EQ (std::string (b + 296), "veq_vol");
    // A volume of 0.5 is stored as the integer 63; the next test shows that 1.0 gives 127.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 296 + 16), 63u);
    float f = 0.0f;
    std::memcpy (&f, b + 296 + 20, 4);
    EXPECT_EQ (f, 0.5f);

    // Only the one row in the document produced a record, so everything after it must stay zero;
    // controls absent from the document get no record.
    for (size_t i = 296 + 24; i < 6696; ++i)
        ASSERT_EQ (b[i], 0) << "offset " << i;
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ (b[i], 0);
}

TEST (V1ProgramFiles, IntegerFormsOfValues)
{
    // A null legacyId means the case checks only that an alias exists, not what it is called.
    struct Case { const char* control; float value; const char* legacyId; int expectedInt; };
    const Case cases[] = {
        { "sld_Volume", 0.5f, "veq_vol", 63 },
        { "sld_Volume", 1.0f, "veq_vol", 127 },
        { "cmb_SplitNote", 0.5f, nullptr, 66 },
        { "btn_Split", 0.3f, nullptr, 1 },
        { "btn_Split", 0.0f, nullptr, 0 },
        { "cmb_Generator", 13.0f / 22.0f, "zw6_p28", 13 }, // rounds: the float sits just below 13/22
        { "cmb_Generator", 22.0f / 22.0f, "zw6_p28", 22 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " " + juce::String (c.value));
        const auto* alias = findLegacyAliasForControl (c.control);
        ASSERT_NE (alias, nullptr);
        if (c.legacyId != nullptr)
        {
            EXPECT_STREQ (alias->legacyId, c.legacyId);
        }

        // Nine decimals make the parsed float equal c.value exactly, which the floatValue check
        // below needs. Split note 0.5 gives 66, matching a range that starts at 48 and spans 36
        // (48 + 18). Generator 13/22 times 22 rounds to 13.
        const auto block = blockOf (convertProgramXmlToV1 (programDocument ("x", { juce::String (c.control) + "=" + juce::String (c.value, 9) })));
        const auto* record = recordFor (block, alias->legacyId);
        ASSERT_NE (record, nullptr);
        EXPECT_EQ (record->intValue, c.expectedInt);
        EXPECT_EQ (record->floatValue, c.value);
    }
}

TEST (V1ProgramFiles, ProgramDocumentsWithoutAProgramGiveNoBytes)
{
    // An empty document, or a root with no Program child, yields no bytes at all rather than a
    // zeroed block.
    EXPECT_EQ (convertProgramXmlToV1 ("").getSize(), 0u);
    EXPECT_EQ (convertProgramXmlToV1 ("<ZW6II><Other/></ZW6II>").getSize(), 0u);
    // The root's tag does not matter, only the Program child.
    EXPECT_EQ (convertProgramXmlToV1 ("<Anything><Program Name=\"n\"/></Anything>").getSize(), 6696u);
}

TEST (V1ProgramFiles, ImportReadsRecordsByLegacyId)
{
    auto block = namedBlock ("Imported");
    std::strcpy (block.records[0].id.data(), "zw6_p28");
    block.records[0].intValue = 11;
    block.records[0].floatValue = 0.9f; // not read for stepped controls
    std::strcpy (block.records[1].id.data(), "veq_vol");
    block.records[1].floatValue = 0.25f;
    // Records 1 and 2 both carry the volume; the import keeps 0.25 from record 1.
    std::strcpy (block.records[2].id.data(), "veq_vol"); // a second record: the first wins
    block.records[2].floatValue = 0.75f;
    std::strcpy (block.records[3].id.data(), "veq_bas");
    block.records[3].floatValue = std::numeric_limits<float>::quiet_NaN();
    std::strcpy (block.records[4].id.data(), "veq_mid");
    block.records[4].floatValue = 7.0f;
    // The description equals the name, including its zero byte; the import leaves Description
    // empty in that case, as checked below.
    std::memcpy (block.description.data(), "Imported", 9);

    const auto bytes = block.toBytes();
    // The last argument becomes the Program's ID attribute.
    auto root = convertV1ProgramToXml (bytes.getData(), bytes.getSize(), 42);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), juce::String ("ZW6II"));
    auto* program = root->getChildByName ("Program");
    EXPECT_EQ (program->getStringAttribute ("ID"), juce::String ("42"));
    EXPECT_EQ (program->getStringAttribute ("Name"), juce::String ("Imported"));
    EXPECT_EQ (program->getStringAttribute ("Description"), juce::String()) << "equal to the name";
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), juce::String ("-1"));
    // The import writes a Parameter for every control, not just for those that have records.
    EXPECT_EQ (program->getNumChildElements(), numControls);
    EXPECT_EQ (program->getChildElement (0)->getStringAttribute ("Name"), juce::String ("Volume"));

    // The stepped generator reads intValue 11 and ignores the float: 11 / 22 = 0.5.
    EXPECT_DOUBLE_EQ (valueOf (*root, "cmb_Generator"), 0.5);
    EXPECT_DOUBLE_EQ (valueOf (*root, "sld_Volume"), 0.25);
    EXPECT_DOUBLE_EQ (valueOf (*root, "sld_Bass"), 0.5) << "not a number: the default stays";
    EXPECT_DOUBLE_EQ (valueOf (*root, "sld_Mid"), 1.0) << "limited to the range";
    EXPECT_DOUBLE_EQ (valueOf (*root, "cmb_SplitNote"), (double) ((60.0f - 48.0f) / 36.0f)) << "no record: the default";
}

TEST (V1ProgramFiles, ImportOfOddlySizedOrForeignBlocks)
{
    auto block = namedBlock ("Long");
    std::strcpy (block.records[0].id.data(), "veq_vol");
    block.records[0].floatValue = 0.25f;

    auto longer = block.toBytes();
    // Bytes after a complete block are ignored.
    longer.append ("trailing bytes", 14);
    auto root = convertV1ProgramToXml (longer.getData(), longer.getSize(), 0);
    ASSERT_NE (root, nullptr);
    EXPECT_DOUBLE_EQ (valueOf (*root, "sld_Volume"), 0.25);

    auto shorter = block.toBytes();
    // At 300 bytes the record that starts at 296 loses its int and float fields, so it is not read
    // and the volume keeps its default of 0.5.
    shorter.setSize (300);
    root = convertV1ProgramToXml (shorter.getData(), shorter.getSize(), 0);
    ASSERT_NE (root, nullptr);
    EXPECT_DOUBLE_EQ (valueOf (*root, "sld_Volume"), 0.5) << "the record lies past the end";

    const char notAProgram[] = "ZW61 and more";
    // This text does not begin with the stored magic, which reads "26WZ" on disk, so the import
    // returns nullptr; so does a null pointer with size 0.
    EXPECT_EQ (convertV1ProgramToXml (notAProgram, sizeof (notAProgram), 0), nullptr);
    EXPECT_EQ (convertV1ProgramToXml (nullptr, 0, 0), nullptr);
}

TEST (V1ProgramFiles, TextFieldsAreReadWithinTheirBounds)
{
    // Name and description filled to the last byte with no zero byte, and a record ID
    // of 16 letters: each is read up to its own end and no further.
    auto block = namedBlock ("");
    // The fills leave no zero terminator anywhere, so each field's length must come from its own
    // size: 128, 160 and 16 bytes.
    block.name.fill ('N');
    block.description.fill ('D');
    block.records[0].id.fill ('r');

    const auto bytes = block.toBytes();
    auto root = convertV1ProgramToXml (bytes.getData(), bytes.getSize(), 0);
    ASSERT_NE (root, nullptr);
    auto* program = root->getChildByName ("Program");
    EXPECT_EQ (program->getStringAttribute ("Name"), juce::String::repeatedString ("N", 128));
    EXPECT_EQ (program->getStringAttribute ("Description"), juce::String::repeatedString ("D", 160));
    EXPECT_EQ (blockOf (bytes).records[0].getIdText(), juce::String::repeatedString ("r", 16));

    // Bytes above 127 read as one character each.
    auto latin = namedBlock ("");
    // 0xE9 is not valid UTF-8 on its own; it must come back as the single character U+00E9.
    latin.name[0] = (char) 0xE9;
    const auto latinBytes = latin.toBytes();
    root = convertV1ProgramToXml (latinBytes.getData(), latinBytes.getSize(), 0);
    EXPECT_EQ (root->getChildByName ("Program")->getStringAttribute ("Name"), juce::String::charToString (0xE9));
}

TEST (V1ProgramFiles, LongNamesAreCutAtACharacterBoundary)
{
    // 126 'a's plus é, which takes two bytes in UTF-8, make 128 bytes, leaving no room for the
    // zero byte in a 128-byte field. The name is therefore cut before é, never inside it.
    const auto name = juce::String::repeatedString ("a", 126) + juce::String::charToString (0x00E9) + "tail";
    const auto block = blockOf (convertProgramXmlToV1 (programDocument (name, {})));
    const auto stored = std::string (block.name.data(), strnlen (block.name.data(), 128));
    EXPECT_EQ (stored.size(), 126u) << "the two-byte character would not fit with the zero byte";
    EXPECT_EQ (block.name[127], 0);

    // 127 single-byte characters plus the zero byte fill the field exactly, so nothing is cut.
    const auto fits = blockOf (convertProgramXmlToV1 (programDocument (juce::String::repeatedString ("b", 127), {})));
    EXPECT_EQ (strnlen (fits.name.data(), 128), 127u);
}

TEST (V1ProgramFiles, AProgramSurvivesTheRoundTrip)
{
    juce::StringArray rows;
    for (const auto& row : controlInfoTable)
    {
        const bool stepped = isDiscreteControl (row);
        // Stepped controls with more than two values get round(span * 0.6) / span, for example
        // 13/22 for a span of 22; other stepped controls get 1.0, and continuous ones get 0.3.
        const float v = stepped ? (row.maxValue > 1.0f ? std::round ((row.maxValue - row.minValue) * 0.6f) / (row.maxValue - row.minValue) : 1.0f)
                                : 0.3f;
        rows.add (row.id + "=" + juce::String (v, 9));
    }
    // A second Volume row after the table's own; the check below expects the value of the first
    // row.
    rows.add ("sld_Volume=0.7");
    // rows follows controlInfoTable order, so the control's index is also its row.
    rows.set (findControlIndex ("cmb_Generator"), "cmb_Generator=" + juce::String (13.0f / 22.0f, 9));

    const auto document = programDocument ("Round Trip", rows);
    auto original = juce::parseXML (document);
    const auto bytes = convertProgramXmlToV1 (document);
    auto back = convertV1ProgramToXml (bytes.getData(), bytes.getSize(), 0);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getChildByName ("Program")->getStringAttribute ("Name"), juce::String ("Round Trip"));

    int carried = 0;
    for (const auto& alias : legacyParamAliasTable)
    {
        SCOPED_TRACE (alias.controlId);
        // The first record of a parameter is the one an import reads.
        double expected = -1.0;
        for (auto* p : original->getChildByName ("Program")->getChildIterator())
        {
            if (p->getStringAttribute ("ID") == alias.controlId)
            {
                expected = p->getDoubleAttribute ("Value");
                break;
            }
        }

        const int row = findControlIndex (alias.controlId);
        // Multi-valued stepped controls travel through their integer form, so they are compared
        // within 1e-6; all others must come back as the identical float.
        if (controlInfoTable[(size_t) row].maxValue > 1.0f)
            EXPECT_NEAR (valueOf (*back, alias.controlId), expected, 1e-6);
        else
            EXPECT_EQ ((float) valueOf (*back, alias.controlId), (float) expected);
        ++carried;
    }

    // Every legacy alias is visited once.
    EXPECT_EQ (carried, numLegacyParamAliases);
    EXPECT_EQ (juce::roundToInt (22.0 * valueOf (*back, "cmb_Generator")), 13) << "generator 13 stays 13";
}

//==============================================================================
TEST (V1ProgramFiles, BankSizeAndIdentityErrors)
{
    // One byte short of 128 × 6696 = 857088, the only size a bank may have; a null pointer also
    // counts as the wrong size.
    juce::MemoryBlock wrongSize (857087, true);
    EXPECT_EQ (convertV1BankToXml (wrongSize.getData(), wrongSize.getSize()), juce::String ("ERROR: SIZE"));
    EXPECT_EQ (convertV1BankToXml (nullptr, 0), juce::String ("ERROR: SIZE"));

    auto bank = bankOf ({ namedBlock ("a"), namedBlock ("b") });
    // Corrupting the first block's magic gives the ID error, whereas the next test shows a foreign
    // block later in the bank is only counted.
    static_cast<char*> (bank.getData())[0] = 'X';
    EXPECT_EQ (convertV1BankToXml (bank.getData(), bank.getSize()), juce::String ("ERROR: ID"));
}

TEST (V1ProgramFiles, BankImportSkipsInitProgramsAndCountsForeignBlocks)
{
    auto foreign = namedBlock ("Foreign");
    foreign.magic = 0x12345678;
    // The two Init names differ in case and both are skipped; the foreign block sits in slot 3,
    // and slots 5 to 127 are all zero.
    auto bank = bankOf ({ namedBlock ("INIT PROGRAM"), namedBlock ("Init Program 7"), namedBlock ("Third"),
                          foreign, namedBlock ("Fifth") });

    const auto text = convertV1BankToXml (bank.getData(), bank.getSize());
    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    // The converter's text is already in the form that ProgramXml::toBankText produces from its
    // own parse.
    EXPECT_EQ (ProgramXml::toBankText (*root), text);

    juce::StringArray idsAndNames;
    for (auto* p : root->getChildIterator())
        idsAndNames.add (p->getStringAttribute ("ID") + ":" + p->getStringAttribute ("Name"));

    // All-zero blocks have no magic either: they count as well.
    ASSERT_GE (idsAndNames.size(), 2);
    // Skipped Init programs use no ID, but the foreign block uses one: Third gets 0, ID 1 goes
    // unused, and Fifth gets 2.
    EXPECT_EQ (idsAndNames[0], juce::String ("0:Third"));
    EXPECT_EQ (idsAndNames[1], juce::String ("2:Fifth")) << "the foreign block leaves a gap";
    EXPECT_EQ (idsAndNames.size(), 2);
}

TEST (V1ProgramFiles, BankExportWritesAtMost128Blocks)
{
    // Each program carries a single Volume Parameter with no Value attribute.
    auto bankDocument = [] (int count)
    {
        juce::XmlElement root ("ZW6II");
        for (int i = 0; i < count; ++i)
        {
            auto* p = root.createNewChildElement ("Program");
            p->setAttribute ("ID", i);
            p->setAttribute ("Name", "P" + juce::String (i));
            p->createNewChildElement ("Parameter")->setAttribute ("ID", "sld_Volume");
        }
        return root.toString();
    };

    // 130 programs still give one full-size bank; programs past 128 are dropped, so the last slot
    // holds P127.
    const auto big = convertBankXmlToV1 (bankDocument (130));
    ASSERT_EQ (big.getSize(), 857088u);
    const auto last = V1ProgramBlock::fromBytes (static_cast<const char*> (big.getData()) + 127 * 6696, 6696);
    EXPECT_TRUE (last.hasMagic());
    EXPECT_EQ (last.getNameText(), juce::String ("P127"));

    const auto small = convertBankXmlToV1 (bankDocument (3));
    ASSERT_EQ (small.getSize(), 857088u);
    const auto* bytes = static_cast<const juce::uint8*> (small.getData());
    EXPECT_TRUE (V1ProgramBlock::fromBytes (bytes + 2 * 6696, 6696).hasMagic());
    // Slots after the three programs stay all zero.
    for (size_t i = 3 * 6696; i < small.getSize(); ++i)
        ASSERT_EQ (bytes[i], 0) << "offset " << i;

    // Text that does not parse still yields a full-size bank whose first block has no magic.
    const auto garbage = convertBankXmlToV1 ("not a bank");
    ASSERT_EQ (garbage.getSize(), 857088u);
    EXPECT_FALSE (V1ProgramBlock::fromBytes (garbage.getData(), 6696).hasMagic());

    // And back: the three programs with their names.
    auto root = juce::parseXML (convertV1BankToXml (small.getData(), small.getSize()));
    ASSERT_NE (root, nullptr);
    // The zero-filled slots after the third program produce no programs when read back.
    EXPECT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("Name"), juce::String ("P2"));
}
