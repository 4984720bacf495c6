#include "engine/chain/OrganSignalChain.h"
#include "processor/ProgramHostState.h"
#include "tests/processor/ProgramTestSupport.h"

using namespace ProgramTests;

namespace
{
std::vector<ProgramEntry> twoPrograms()
{
    return { { 0, "First", { "sld_Volume=0.25", "sld_Bass=0.75" } },
             { 1, "Second", { "sld_Volume=0.5", "sld_Treble=0.125" } } };
}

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
    EXPECT_EQ (program->getStringAttribute ("ID"), juce::String ("0"));
    EXPECT_EQ (program->getStringAttribute ("Description"), juce::String ("about it"));
    EXPECT_EQ (program->getStringAttribute ("Favorite"), juce::String ("1"));
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), juce::String ("9"));
    EXPECT_EQ (program->getStringAttribute ("ProgramIndex"), juce::String ("-1"));
    EXPECT_EQ (program->getNumChildElements(), 2);
    EXPECT_TRUE (text.contains ("ValueString=\"-12 dB\""));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZW6II>\r\n"));

    setValue ("sld_Volume", 0.875f);
    setValue ("sld_Bass", 0.125f);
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

    const auto blob = stateBlob (b);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), 4), juce::String ("VC2!"));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (blob.getSize() - 9));
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) blob.getSize() - 9);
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
    setValue ("cmb_Generator", 13.0f / 22.0f);
    setValue ("btn_RotaryBrake", 1.0f);

    juce::Array<float> saved;
    for (auto* p : processor->getParameters())
        saved.add (p->getValue());

    const auto blob = stateBlob (b);
    bank.reset();
    processor.reset();

    // A new instance with other values and a MIDI-map lock: the state restores them all.
    processor = std::make_unique<PluginProjectAudioProcessor>();
    auto& restored = makeBank();
    restored.isLockedQuery = [] (const juce::String&) { return true; };
    MessageCollector messages;
    processor->addActionListener (&messages);
    messages.reset();

    EXPECT_TRUE (ProgramHostState::restore (restored, *processor, blob.getData(), (int) blob.getSize()));

    for (int i = 0; i < numControls; ++i)
        EXPECT_EQ (processor->getParameters()[i]->getValue(), saved[i]) << controlInfoTable[(size_t) i].id;

    EXPECT_EQ (restored.getCurrentProgramIndex(), 1);
    EXPECT_EQ (juce::roundToInt (22.0f * value ("cmb_Generator")), 13);
    EXPECT_EQ (processor->signalChain->engine.getGeneratorModel(), 13) << "the engine plays generator 13";
    EXPECT_TRUE (messages.waitForMessage());
    EXPECT_EQ (messages.received, juce::StringArray ("ProgramChanged"));
    processor->removeActionListener (&messages);
}

TEST_F (ProgramBankTest, ProgramIndexOutsideTheBankLeavesTheCurrentProgram)
{
    auto& b = makeBankFrom (bankText (twoPrograms()));
    ASSERT_TRUE (b.applyProgram (1));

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

    EXPECT_FALSE (ProgramHostState::restore (b, *processor, nullptr, 100));
    EXPECT_FLOAT_EQ (value ("sld_Volume"), 0.875f);
    EXPECT_EQ (b.getCurrentProgramIndex(), 0);
    messages.drain();
    EXPECT_TRUE (messages.received.isEmpty());
    processor->removeActionListener (&messages);
}

TEST_F (ProgramBankTest, TheStateOfAnEmptyBankNamesNoProgram)
{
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
    EXPECT_EQ (ProgramHostState::getNumPrograms (b, juce::AudioProcessor::wrapperType_VST3), 1);
    EXPECT_EQ (ProgramHostState::getNumPrograms (b, juce::AudioProcessor::wrapperType_Standalone), 100);
    EXPECT_EQ (b.getProgramName (99), b.getFactoryProgramNames()[99]);
    EXPECT_EQ (b.getProgramName (100), juce::String ("Empty Program"));

    MessageCollector messages;
    processor->addActionListener (&messages);
    messages.reset();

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
    EXPECT_FALSE (ProgramHostState::selectProgram (b, *processor, *processor, 7));
    EXPECT_EQ (b.getCurrentProgramIndex(), 3);
    messages.drain();
    EXPECT_TRUE (messages.received.isEmpty());
    processor->removeActionListener (&messages);
}
