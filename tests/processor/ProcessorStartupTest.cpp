// What a new instance does at start: a bank already in place is read but not written
// again, and the legacy engine's tables are built only once that engine is chosen.

#include "FileOpenWatch.h"
#include "ProcessorSupport.h"
#include "ProgramTestSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <sys/wait.h>
#include <cstdlib>
#include <thread>
#include <vector>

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
        ASSERT_TRUE (p.signalChain->useLegacyEngine);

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

TEST (ProcessorStartup, AChoiceOffTheMessageThreadIsBuiltByTheEnginesOwnThread)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);

    // A host thread (or a host's audio thread) chooses the legacy engine: the engine's
    // own thread builds the tables, with no message loop running meanwhile.
    std::thread host ([&p] { parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_TRUE (p.signalChain->legacyEngine.hasWheelTables()) << "asked for at once";

    auto& engine = p.signalChain->legacyEngine;
    EXPECT_TRUE (waitFor ([&] { return engine.tablesBuilt.load() && engine.wheelTablesReady.load(); }))
        << "the legacy engine's tables built, in a minute";
}

namespace
{
/** Renders blocks of 512 on the calling thread and returns each block's peak. */
std::vector<float> renderPeaks (PluginProjectAudioProcessor& p, int blocks, juce::MidiBuffer firstBlockMidi)
{
    std::vector<float> peaks;
    juce::AudioBuffer<float> block (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi = firstBlockMidi;
        p.processBlock (block, midi);
        peaks.push_back (block.getMagnitude (0, 0, 512));
    }
    return peaks;
}
} // namespace

TEST (ProcessorStartup, TheLegacyEngineSoundsInAnOfflineRenderWithoutAMessageLoop)
{
    CleanSettingsFolder clean;

    // A state that chooses the legacy engine, as a host keeps it in its project.
    juce::MemoryBlock legacyState;
    {
        PluginProjectAudioProcessor source;
        parameterOf (source, "btn_OrganVersion1").setValueNotifyingHost (1.0f);
        source.getStateInformation (legacyState);
    }

    for (const bool fromState : { false, true })
    {
        SCOPED_TRACE (fromState ? "restored state" : "parameter set before prepareToPlay");
        bool tablesReadyAfterPrepare = false, legacyInUse = false;
        std::vector<float> before, peaks;

        // A command-line renderer: everything on one plain thread while the message
        // thread (this test's) dispatches nothing.
        std::thread renderer ([&]
        {
            PluginProjectAudioProcessor p;
            p.setNonRealtime (true);
            if (fromState)
                p.setStateInformation (legacyState.getData(), (int) legacyState.getSize());
            else
                parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f);

            p.prepareToPlay (44100.0, 512);
            tablesReadyAfterPrepare = p.signalChain->legacyEngine.wheelTablesReady.load();

            // The engine switch settles behind the output fader (about 0.1 s), then a chord
            // on the upper manual.
            before = renderPeaks (p, 30, {});
            legacyInUse = p.signalChain->useLegacyEngine;

            juce::MidiBuffer chord;
            for (int note : { 60, 64, 67 })
                chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            peaks = renderPeaks (p, 40, chord);
        });
        renderer.join();

        EXPECT_TRUE (tablesReadyAfterPrepare) << "the tables are complete when prepareToPlay returns";
        ASSERT_TRUE (legacyInUse);
        ASSERT_EQ (peaks.size(), 40u);
        // Before the chord only the organ's faint leakage; the chord stands far above it
        // from its first block on.
        const float background = *std::max_element (before.begin() + 15, before.end());
        EXPECT_LT (background, 0.005f);
        EXPECT_GT (peaks[0], 4.0f * background + 0.002f) << "the chord sounds from its first block";
        EXPECT_GT (*std::min_element (peaks.begin() + 4, peaks.end()), 0.02f) << "and keeps sounding";
    }
}

TEST (ProcessorStartup, ANewInstanceReadsItsBankOnce)
{
    CleanSettingsFolder clean;
    // The first starts write the factory bank and settle its form and its backup.
    for (int i = 0; i < 3; ++i)
        PluginProjectAudioProcessor settle;

    const auto bank = CleanSettingsFolder::folder().getChildFile ("ZW6II.programs");
    ASSERT_TRUE (bank.existsAsFile());

    FileOpenWatch watch (CleanSettingsFolder::folder());
    ASSERT_TRUE (watch.isWatching());
    {
        PluginProjectAudioProcessor p;
        // Program 0 is in place all the same.
        EXPECT_EQ (p.programManager->getCurrentProgramIndex(), 0);
    }
    watch.collect();

    EXPECT_EQ (watch.opens["ZW6II.programs"], 1) << "the bank is read once";
    EXPECT_LE (watch.opens["ZW6II.programs.bak"], 1) << "its backup at most once, to compare";
    EXPECT_EQ (watch.writes["ZW6II.programs"], 0);
    EXPECT_EQ (watch.writes["ZW6II.programs.bak"], 0);
}

namespace
{
std::atomic<int> childProcessEnds { 0 };
void countChildProcessEnd (int) { ++childProcessEnds; }
} // namespace

TEST (ProcessorStartup, CreatingAnInstanceStartsNoChildProcess)
{
    // Hosts that sandbox their plug-ins forbid child processes, and a scan creates an
    // instance in a new process each time. The check runs in a fresh process of its own
    // (what an earlier test brought up stays out of it); every child process that ends
    // there raises a signal, and their count is the exit code.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            struct sigaction action {};
            action.sa_handler = countChildProcessEnd;
            sigemptyset (&action.sa_mask);
            sigaction (SIGCHLD, &action, nullptr);
            {
                PluginProjectAudioProcessor p;
                p.prepareToPlay (44100.0, 512);
                PluginProjectAudioProcessor later;
                later.prepareToPlay (48000.0, 512);
            }
            // A child still running, or ended and not collected, counts too, whether or
            // not its signal has been handled yet: the check ends when waitpid finds none.
            int uncollected = 0;
            bool childless = false;
            waitFor ([&]
            {
                const auto collected = waitpid (-1, nullptr, WNOHANG);
                childless = collected < 0 && errno == ECHILD;
                uncollected += collected > 0 ? 1 : 0;
                return childless;
            }, std::chrono::seconds (10));
            std::_Exit (childProcessEnds.load() + uncollected + (childless ? 0 : 1));
        },
        testing::ExitedWithCode (0), "");
}
