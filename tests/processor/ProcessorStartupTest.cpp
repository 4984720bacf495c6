// What a new instance does at start: a bank already in place is read but not written
// again, and the legacy engine's tables are built only once that engine is chosen.

#include "ProcessorSupport.h"
#include "ProgramTestSupport.h"
#include "engine/chain/OrganSignalChain.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ProgramTests;

TEST_F (ProgramBankTest, ABankAlreadyInPlaceIsReadButNotWrittenAgain)
{
    const auto original = bankText ({ { 2, "Two", { "sld_Volume=0.25" } }, { 9, "Nine", {} } });

    // The first load rewrites the file in the bank text format and keeps it as read.
    makeBankFrom (original);
    EXPECT_EQ (backupFile().loadFileAsString(), original);
    // The next finds the rewritten form and keeps that as its backup too.
    makeBank();
    const auto settled = bankFile().loadFileAsString();
    ASSERT_EQ (backupFile().loadFileAsString(), settled);

    // From then on a load leaves both files alone, and still reads every program.
    const auto old = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (bankFile().setLastModificationTime (old));
    ASSERT_TRUE (backupFile().setLastModificationTime (old));
    auto& b = makeBank();
    EXPECT_EQ (bankFile().getLastModificationTime(), old);
    EXPECT_EQ (backupFile().getLastModificationTime(), old);
    ASSERT_EQ (b.getPrograms().size(), 2);
    EXPECT_EQ (b.getPrograms()[1].name, juce::String ("Nine"));

    // A bank changed behind the program's back is written in the bank text format again.
    writeBank (bankText ({ { 9, "Nine", {} }, { 2, "Two", {} } }));
    auto& changed = makeBank();
    EXPECT_EQ (changed.getPrograms()[0].name, juce::String ("Two"));
    auto root = juce::parseXML (bankFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("ID"), juce::String ("2"));
}

TEST (ProcessorStartup, TheLegacyEngineGetsItsTablesWhenFirstChosen)
{
    CleanSettingsFolder clean;
    for (double rate : { 44100.0, 48000.0 })
    {
        PluginProjectAudioProcessor p;
        p.prepareToPlay (rate, 256);
        EXPECT_FALSE (p.signalChain->legacyEngine.hasWheelTables()) << "not built while the engine is off";

        parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f);
        EXPECT_TRUE (p.signalChain->legacyEngine.hasWheelTables());

        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 40; ++b)   // the switch waits behind the output fader
        {
            midi.clear();
            p.processBlock (block, midi);
        }
        ASSERT_TRUE (p.signalChain->useLegacyEngine.load());

        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            p.processBlock (block, midi);
            midi.clear();
            peak = std::max (peak, block.getMagnitude (0, 0, 256));
        }
        EXPECT_GT (peak, 0.01f) << "the legacy engine plays at " << rate;

        // A new rate brings a new chain; the parameter push builds its tables again.
        p.prepareToPlay (rate == 44100.0 ? 48000.0 : 44100.0, 256);
        EXPECT_TRUE (p.signalChain->legacyEngine.hasWheelTables());
    }
}

TEST (ProcessorStartup, AChoiceOffTheMessageThreadIsBuiltThere)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);

    // A host thread (or a host's audio thread) chooses the legacy engine: the build is
    // left to the message thread rather than done in its place.
    std::thread host ([&p] { parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_FALSE (p.signalChain->legacyEngine.hasWheelTables());

    for (int i = 0; i < 50 && ! p.signalChain->legacyEngine.hasWheelTables(); ++i)
        runMessageLoop (20);
    EXPECT_TRUE (p.signalChain->legacyEngine.hasWheelTables());
}
