/*
 * Checks the bank's XML forms: a single program exported and imported as text, the state blob
 * passed to hosts through ProgramHostState, and the restore paths that must refuse damaged,
 * foreign or oversized input. Tests build a bank from text and change parameters so that a restore
 * is visible. They then compare values, the current index, and the ProgramChanged messages or
 * recovery reports the processor gives. ProgramHostState stands between host and bank: save packs
 * the state XML into a blob, restore unpacks it into the bank and processor, and selectProgram and
 * getNumPrograms present the bank according to the wrapper type.
 */
#include "engine/chain/OrganSignalChain.h"
#include "processor/ProgramHostState.h"
#include "processor/StateTextBounds.h"
#include "tests/processor/ProgramTestSupport.h"

using namespace ProgramTests;

namespace
{
// Two programs whose IDs match their indices; each sets volume and one other control.
std::vector<ProgramEntry> twoPrograms()
{
    return { { 0, "First", { "sld_Volume=0.25", "sld_Bass=0.75" } },
             { 1, "Second", { "sld_Volume=0.5", "sld_Treble=0.125" } } };
}

// Wraps ProgramHostState::save so that a test gets the blob back as a value.
juce::MemoryBlock stateBlob (ProgramBank& b)
{
    juce::MemoryBlock blob;
    ProgramHostState::save (b, blob);
    return blob;
}
}

//==============================================================================
TEST_F (ProgramBankTest, AnExportedProgramImportsToTheSameValues)
{
    // Program 0 carries every attribute and a ValueString; program 1 is applied so that the
    // exported program is not the current one.
    writeBank ("<ZW6II><Program ID=\"3\" Name=\"Exported\" Description=\"about it\" Favorite=\"1\" ProgramChange=\"9\">"
               "<Parameter ID=\"sld_Volume\" Value=\"0.25\" ValueString=\"-12 dB\"/>"
               "<Parameter ID=\"sld_Bass\" Value=\"0.75\"/></Program>"
               "<Program ID=\"4\" Name=\"Other\"/></ZW6II>");
    auto& b = makeBank();
    ASSERT_TRUE (b.applyProgram (1));

    const auto text = b.exportProgramXml (0);
    auto doc = juce::parseXML (text);
    ASSERT_NE (doc, nullptr);
    auto* program = doc->getChildByName ("Program");
    ASSERT_NE (program, nullptr);
    // The export writes ID 0 although the stored ID is 3, and ProgramIndex -1 because the program
    // is not the current one.
    EXPECT_EQ (program->getStringAttribute ("ID"), juce::String ("0"));
    EXPECT_EQ (program->getStringAttribute ("Description"), juce::String ("about it"));
    EXPECT_EQ (program->getStringAttribute ("Favorite"), juce::String ("1"));
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), juce::String ("9"));
    EXPECT_EQ (program->getStringAttribute ("ProgramIndex"), juce::String ("-1"));
    EXPECT_EQ (program->getNumChildElements(), 2);
    EXPECT_TRUE (text.contains ("ValueString=\"-12 dB\""));
    // The exported text has CRLF line ends after the declaration, unlike the single-line state
    // text checked further down.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n"));

    setValue ("sld_Volume", 0.875f);
    setValue ("sld_Bass", 0.125f);
    // Import returns the program's name and sets the parameters from its rows; the current index
    // stays at 1 because ProgramIndex is -1.
    EXPECT_EQ (b.importProgramXml (text), juce::String ("Exported"));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.25f);
    EXPECT_FLOAT_EQ (value ("sld_Bass"), 0.75f);
    EXPECT_EQ (b.getCurrentProgramIndex(), 1) << "ProgramIndex -1 leaves the current program";
    EXPECT_EQ (b.getNumPrograms(), 2) << "an import does not add to the bank";
}

TEST_F (ProgramBankTest, ExportOfAMissingProgramIsTheEmptyRecord)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    auto doc = juce::parseXML (b.exportProgramXml (5));
    ASSERT_NE (doc, nullptr);
    auto* program = doc->getChildByName ("Program");
    ASSERT_NE (program, nullptr);
    EXPECT_TRUE (program->getStringAttribute ("Name").isEmpty());
    EXPECT_EQ (program->getStringAttribute ("Favorite"), juce::String ("0"));
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), juce::String ("0"));
    EXPECT_EQ (program->getNumChildElements(), 0);
}

TEST_F (ProgramBankTest, ImportRefusesWhatIsNotAProgramDocument)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    setValue ("sld_Volume", 0.875f);

    // Each text fails a different check: empty, not XML, a foreign root, a root without a Program,
    // and a root that differs only in case, so the root name is matched case-sensitively.
    const char* refused[] = {
        "",
        "not xml",
        "<Presets><Program Name=\"X\"><Parameter ID=\"sld_Volume\" Value=\"0.1\"/></Program></Presets>",
        "<ZW6II><Other Name=\"X\"/></ZW6II>",
        "<zw6ii><Program Name=\"X\"><Parameter ID=\"sld_Volume\" Value=\"0.1\"/></Program></zw6ii>",
    };

    for (auto* text : refused)
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (b.importProgramXml (text).isEmpty());
    }

    // None of the refused texts touched the volume or chose a current program.
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    EXPECT_EQ (b.getCurrentProgramIndex(), -1);

    // Without ProgramIndex the first program becomes current; without Name the values
    // still arrive but the result is empty.
    EXPECT_TRUE (b.importProgramXml ("<ZW6II><Program><Parameter ID=\"sld_Volume\" Value=\"0.125\"/></Program></ZW6II>").isEmpty());
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.125f);
    EXPECT_EQ (b.getCurrentProgramIndex(), 0);
}

//==============================================================================
TEST_F (ProgramBankTest, TheStateBlobHasTheWrapperLayout)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    ASSERT_TRUE (b.applyProgram (1));

    // The asserts trace the layout: 4 magic bytes, a 32-bit little-endian length, the XML text and
    // a final zero byte; the length excludes that zero, so it equals size − 9.
    const auto blob = stateBlob (b);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), 4), juce::String ("VC2!"));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (blob.getSize() - 9));
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // The text starts at offset 8 and spans size − 9 bytes, which leaves out the trailing zero.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) blob.getSize() - 9);
    // The state text is a single line with a space after the declaration, and it records the
    // current program's name under ID 0, ProgramIndex 1 and one row per control.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZW6II><Program ID=\"0\" Name=\"Second\""));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("ProgramIndex=\"1\""));
    EXPECT_EQ (juce::parseXML (text)->getChildByName ("Program")->getNumChildElements(), numControls);
}

TEST_F (ProgramBankTest, AStateRestoredIntoANewInstanceGivesTheSameParameters)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    ASSERT_TRUE (b.applyProgram (1));
    setValue ("sld_Reverb", 0.625f);
    // 13/22 puts the generator on an exact step; later, 22 × value rounds back to 13.
    setValue ("cmb_Generator", 13.0f / 22.0f);
    setValue ("btn_RotaryBrake", 1.0f);

    // A snapshot of every host parameter, compared exactly rather than within a tolerance after
    // the restore.
    juce::Array<float> saved;
    for (auto* p : processor->getParameters())
        saved.add (p->getValue());

    const auto blob = stateBlob (b);
    // The bank was built over this processor's parameters, so it is dropped before the processor.
    bank.reset();
    processor.reset();

    // A new instance with other values and a MIDI-map lock: the state restores them all.
    processor = std::make_unique<PluginProjectAudioProcessor>();
    auto& restored = makeBank();
    // Every parameter is locked, yet the restore sets them all, so a state restore does not hold
    // back locked controls.
    restored.isLockedQuery = [] (const juce::String&) { return true; };
    MessageCollector messages;
    processor->addActionListener (&messages);
    // reset lets any messages from construction arrive and forgets them, so only the restore's
    // ProgramChanged is counted.
    messages.reset();

    EXPECT_TRUE (ProgramHostState::restore (restored, *processor, blob.getData(), (int) blob.getSize()));

    for (int i = 0; i < numControls; ++i)
        EXPECT_EQ (processor->getParameters()[i]->getValue(), saved[i]) << controlInfoTable[(size_t) i].id;

    EXPECT_EQ (restored.getCurrentProgramIndex(), 1);
    EXPECT_EQ (juce::roundToInt (22.0f * value ("cmb_Generator")), 13);
    // Checks the engine itself, not only the parameter, after the restore.
    EXPECT_EQ (processor->signalChain->engine.getGeneratorModel(), 13) << "the engine plays generator 13";
    EXPECT_TRUE (messages.waitForMessage());
    EXPECT_EQ (messages.received, juce::StringArray ("ProgramChanged"));
    processor->removeActionListener (&messages);
}

TEST_F (ProgramBankTest, ProgramIndexOutsideTheBankLeavesTheCurrentProgram)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    ASSERT_TRUE (b.applyProgram (1));

    // 200 and 2 lie past the two programs and -1 names none; each document still applies its
    // volume, but the current program stays at 1.
    for (const int index : { 200, -1, 2 })
    {
        SCOPED_TRACE (index);
        const auto doc = "<ZW6II><Program Name=\"S\" ProgramIndex=\"" + juce::String (index)
                         + "\"><Parameter ID=\"sld_Volume\" Value=\"0.375\"/></Program></ZW6II>";
        EXPECT_TRUE (b.applyStateXml (doc));
        EXPECT_EQ (b.getCurrentProgramIndex(), 1);
        EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.375f);
    }
}

TEST_F (ProgramBankTest, ADamagedStateBlobRestoresNothing)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    ASSERT_TRUE (b.applyProgram (0));
    const auto good = stateBlob (b);

    // Overwrites the 4-byte length field at offset 4 in little-endian order and leaves the rest of
    // the good blob as it was.
    auto withLength = [&] (juce::int32 length)
    {
        auto m = good;
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        m.copyFrom (&le, 4, 4);
        return m;
    };

    auto withMagic = [&] (const char* magic)
    {
        auto m = good;
        m.copyFrom (magic, 0, 4);
        return m;
    };

    // Each case breaks one thing: the size, the magic, the length field, the text cut short, or a
    // well-formed blob from copyXmlToBinary whose document is foreign.
    const struct { const char* label; juce::MemoryBlock blob; } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "other magic", withMagic ("VC1!") },
        { "zero length", withLength (0) },
        { "negative length", withLength (-5) },
        { "cut in the middle", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "foreign document", [] { juce::MemoryBlock m; juce::XmlElement x ("Presets"); x.createNewChildElement ("Program");
                                   juce::AudioProcessor::copyXmlToBinary (x, m); return m; }() },
    };

    setValue ("sld_Volume", 0.875f);
    MessageCollector messages;
    processor->addActionListener (&messages);
    messages.reset();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (ProgramHostState::restore (b, *processor, c.blob.getData(), (int) c.blob.getSize()));
    }

    // A null pointer with a nonzero size must also be refused.
    EXPECT_FALSE (ProgramHostState::restore (b, *processor, nullptr, 100));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    EXPECT_EQ (b.getCurrentProgramIndex(), 0);
    // Draining lets anything that was posted arrive before the test checks that nothing was.
    messages.drain();
    EXPECT_TRUE (messages.received.isEmpty());
    processor->removeActionListener (&messages);
}

TEST_F (ProgramBankTest, TheStateOfAnEmptyBankNamesNoProgram)
{
    // With no programs, the state names the not-loaded placeholder and gives ProgramIndex -1.
    auto& b = makeBankFrom ("<ZW6II></ZW6II>");
    auto doc = juce::parseXML (b.createStateXml());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getChildByName ("Program")->getStringAttribute ("Name"), juce::String ("PROGRAMS NOT LOADED!"));
    EXPECT_EQ (doc->getChildByName ("Program")->getStringAttribute ("ProgramIndex"), juce::String ("-1"));
}

//==============================================================================
TEST_F (ProgramBankTest, WhatTheHostSeesOfThePrograms)
{
    auto& b = makeBank();
    // VST3 is shown one program and the standalone 100, the factory list; index 99 is the last
    // factory name, and 100 falls to the placeholder.
    EXPECT_EQ (ProgramHostState::getNumPrograms (b, juce::AudioProcessor::wrapperType_VST3), 1);
    EXPECT_EQ (ProgramHostState::getNumPrograms (b, juce::AudioProcessor::wrapperType_Standalone), 100);
    EXPECT_EQ (b.getProgramName (99), b.getFactoryProgramNames()[99]);
    EXPECT_EQ (b.getProgramName (100), juce::String ("Empty Program"));

    MessageCollector messages;
    processor->addActionListener (&messages);
    messages.reset();

    // The selection applies index 3, and ProgramChanged arrives asynchronously, so the test waits
    // for it.
    EXPECT_TRUE (ProgramHostState::selectProgram (b, *processor, *processor, 3));
    EXPECT_EQ (b.getCurrentProgramIndex(), 3);
    EXPECT_TRUE (messages.waitForMessage());
    EXPECT_EQ (messages.received, juce::StringArray ("ProgramChanged"));

    // A selection 50 ms after a restore applies nothing and posts nothing.
    juce::int64 clock = 5'000'000;
    b.setClock ([&clock] { return clock; });
    ASSERT_TRUE (b.applyStateXml (b.createStateXml()));
    clock += 50;
    messages.reset();
    // Refused: program 3 stays current and no message is posted.
    EXPECT_FALSE (ProgramHostState::selectProgram (b, *processor, *processor, 7));
    EXPECT_EQ (b.getCurrentProgramIndex(), 3);
    messages.drain();
    EXPECT_TRUE (messages.received.isEmpty());
    processor->removeActionListener (&messages);
}

//==============================================================================
TEST_F (ProgramBankTest, ValuesTheOrganCannotUseAreLeftAsTheyWereAndTold)
{
    // A state whose numbers were damaged (each replaced by "nan", say) brought the organ
    // back as program 0 with the sound it had, and said nothing: the project's sound was
    // lost unseen. A text that is no number set its control to 0. Each is told now, and a
    // program none of whose values is usable changes nothing at all.
    auto& b = makeBankFrom (bankText (twoPrograms()));
    // Builds a program with an optional ProgramIndex, volume and bass rows, and a row for an
    // unknown control valued nan; the expected notices count only volume and bass, so that row is
    // never counted.
    const auto program = [] (const char* index, const char* volume, const char* bass)
    {
        return juce::String ("<ZW6II><Program Name=\"S\"") + (index != nullptr ? juce::String (" ProgramIndex=\"") + index + "\"" : juce::String())
               + "><Parameter ID=\"sld_Volume\" Value=\"" + volume + "\"/><Parameter ID=\"sld_Bass\" Value=\"" + bass
               + "\"/><Parameter ID=\"no_SuchControl\" Value=\"nan\"/></Program></ZW6II>";
    };

    // Each case gives whether the import reports a name, the expected volume and bass, the current
    // index, and the exact notice.
    const struct
    {
        const char* what;
        juce::String document;
        bool restores;
        float volume, bass;
        int currentProgram;
        // The notice that importProgramElement writes, empty when nothing was amiss.
        const char* told;
    } cases[] = {
        { "every number nan", program ("nan", "nan", "NaN"), false, 0.875f, 0.125f, 1,
          "holds no value the organ can use (2 are not a number from 0 to 1, the first: sld_Volume \"nan\")" },
        { "texts that are no numbers", program ("0", "abc", "0.5x"), false, 0.875f, 0.125f, 1,
          "holds no value the organ can use (2 are not a number from 0 to 1, the first: sld_Volume \"abc\")" },
        { "one usable value", program ("0", "0.375", "-0.25"), true, 0.375f, 0.125f, 0,
          "held 1 value that is not a number from 0 to 1 (the first: sld_Bass \"-0.25\"): its control was left as it was" },
        { "infinity and a value past 1", program ("0", "inf", "7"), true, 0.875f, 1.0f, 0,
          "held 1 value that is not a number from 0 to 1 (the first: sld_Volume \"inf\"): its control was left as it was; "
          "held 1 value past 1: it was taken as 1" },
        { "a current program that is no number", program ("one", " 0.25 ", "0.5"), true, 0.25f, 0.5f, 1,
          "named its current program \"one\", which is no program number: the current program was left as it was" },
        { "a current program past the bank", program ("9999", "0.25", "0.5"), true, 0.25f, 0.5f, 1,
          "named program 9999 as its current one, which the bank does not hold (it holds 2): the current program was left as it was" },
        { "no current program", program ("-1", "0.25", "0.5"), true, 0.25f, 0.5f, 1, "" },
        { "a state as the organ writes it", program ("0", "0.25", "1.0"), true, 0.25f, 1.0f, 0, "" },
    };

    // Among the cases, " 0.25 " with spaces is read as 0.25, 7 is taken as 1, and ProgramIndex -1
    // brings no notice, while 9999 or a word does.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from program 1 with volume 0.875 and bass 0.125, so a control that was
        // left alone shows those values.
        ASSERT_TRUE (b.applyProgram (1));
        setValue ("sld_Volume", 0.875f);
        setValue ("sld_Bass", 0.125f);
        // The restore time is cleared before each case so that no case depends on the timing of
        // the one before it.
        b.setLastRestoreTime (0);

        const auto root = juce::parseXML (c.document);
        ASSERT_NE (root, nullptr);
        juce::String notice;
        // A non-empty result means the program was restored; the notice is compared as a whole
        // text.
        EXPECT_EQ (b.importProgramElement (*root, &notice).isNotEmpty(), c.restores);
        EXPECT_EQ (notice, juce::String (c.told));
        EXPECT_FLOAT_EQ (value ("sld_Volume"), c.volume);
        EXPECT_FLOAT_EQ (value ("sld_Bass"), c.bass);
        EXPECT_EQ (b.getCurrentProgramIndex(), c.currentProgram);
    }
}

TEST_F (ProgramBankTest, AProgramTheHostChoosesIsAppliedOrTheMusicianIsToldWhyNot)
{
    // An LV2 host applies a preset of the bank by its index. One past the bank, or one
    // chosen within 100 ms of a restored state (whose sound it would replace), was
    // ignored while the host heard of success; the organ says so now.
    writeBank (bankText (twoPrograms()));
    // A processor created after the file is written loads the two-program bank itself, reached
    // through programManager.
    processor = std::make_unique<PluginProjectAudioProcessor>();
    auto& organ = *processor;
    auto& programs = *organ.programManager;
    ASSERT_EQ (programs.getNumPrograms(), 2);
    juce::int64 clock = 7'000'000;
    programs.setClock ([&clock] { return clock; });
    // Discards reports from start-up, so later counts hold only what this test caused.
    organ.takeRecoveryReports();

    juce::MemoryBlock state;
    organ.getStateInformation (state);
    // Round-tripping its own state starts the wait; 40 ms later the host's choice is refused with
    // one report.
    organ.setStateInformation (state.getData(), (int) state.getSize());
    const auto before = programs.getCurrentProgramIndex();
    clock += 40;
    EXPECT_FALSE (organ.hostProgramChosen (1));
    EXPECT_EQ (programs.getCurrentProgramIndex(), before);
    auto told = organ.takeRecoveryReports();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].startsWith ("The host chose program 1 (" + programs.getProgramName (1)
                                     + ") just after it restored the organ's state")) << told[0];

    // A second later the same choice applies and nothing is reported.
    clock += 1000;
    EXPECT_TRUE (organ.hostProgramChosen (1));
    EXPECT_EQ (programs.getCurrentProgramIndex(), 1);
    EXPECT_TRUE (organ.takeRecoveryReports().isEmpty());

    // Each out-of-range choice yields exactly one report that names the index and the bank's size.
    for (const int index : { 9999, -1, programs.getNumPrograms() })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (organ.hostProgramChosen (index));
        EXPECT_EQ (programs.getCurrentProgramIndex(), 1);
        told = organ.takeRecoveryReports();
        ASSERT_EQ (told.size(), 1);
        EXPECT_EQ (told[0], "The host chose program " + juce::String (index) + ", which the bank does not hold (it holds "
                                + "2 programs): nothing changed.");
    }
}

TEST_F (ProgramBankTest, AStateLargerThanTheOrganMayBeGivenIsRefusedUnread)
{
    // A VST3 host hands the organ the bytes its project holds, of whatever size: one of
    // 100 MB was read for half a minute in 2 GB. Past the bound it is refused at once,
    // and told, and the organ keeps its sound.
    auto& organ = *processor;
    // Clears earlier reports so that exactly one report is expected from the oversized state.
    organ.takeRecoveryReports();
    setValue ("sld_Volume", 0.875f);

    juce::MemoryBlock state;
    organ.getStateInformation (state);
    auto huge = state;
    // Pads a real state with zeros to one byte past mostStateBytes; the refusal rests on the size
    // alone.
    huge.setSize ((size_t) StateTextBounds::mostStateBytes + 1, true);

    organ.setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    const auto told = organ.takeRecoveryReports();
    ASSERT_EQ (told.size(), 1);
    EXPECT_EQ (told[0], "The state the host gave back could not be read (it is " + juce::String (StateTextBounds::mostStateBytes + 1)
                            + " bytes long, more than the " + juce::String (StateTextBounds::mostStateBytes)
                            + " a state of the organ may have): nothing of it was restored.");

    // The same state within the bound restores.
    setValue ("sld_Volume", 0.125f);
    // The original state restores the 0.875 recorded in it, over the 0.125 set just before.
    organ.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
}
