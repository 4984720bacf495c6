// The legacy engine chosen while the host plays: its tables are asked for only then, and
// the switch completes only with them in place. Offline the processing thread builds
// them before it renders; live the output fader stays closed until they are handed over.

#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
/** Well above the organ's idle floor (its leakage and hum stay under 0.001). */
constexpr float audible = 0.01f;

/** A host's view of one processor: blocks of 512 with four channels (main and dry
    organ), each handed the MIDI that falls into it. */
struct Blocks
{
    explicit Blocks (PluginProjectAudioProcessor& processor) : p (processor) {}

    /** Renders up to host sample `until`; a note-on for the upper manual's key 60 at
        sample noteAt (when not -1). Returns the first sample at or after `from` where
        the channel rose above `audible`, or -1. */
    int renderUntil (int until, int channel, int from, int noteAt = -1)
    {
        int first = -1;
        for (; rendered < until; rendered += blockSize)
        {
            juce::MidiBuffer midi;
            if (noteAt >= rendered && noteAt < rendered + blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), noteAt - rendered);
            p.processBlock (buffer, midi);
            for (int i = 0; i < blockSize && first < 0; ++i)
                if (rendered + i >= from && std::abs (buffer.getSample (channel, i)) > audible)
                    first = rendered + i;
        }
        return first;
    }

    PluginProjectAudioProcessor& p;
    juce::AudioBuffer<float> buffer { 4, blockSize };
    int rendered = 0;
};

constexpr int mainLeft = 0, dryLeft = 2;

juce::MemoryBlock stateChoosingTheLegacyEngine()
{
    PluginProjectAudioProcessor source;
    parameterOf (source, "btn_OrganVersion1").setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

TEST (LegacyEngineSwitch, AnOfflineRenderThatSwitchesInItsFirstBlockPlaysItsFirstNote)
{
    CleanSettingsFolder clean;
    const auto legacyState = stateChoosingTheLegacyEngine();

    for (const bool fromState : { false, true })
    {
        SCOPED_TRACE (fromState ? "a state restored before the first block" : "automation before the first block");
        const int noteAt = (int) (0.5 * rate);
        int firstDry = -1, firstMain = -1;
        bool legacyInUse = false;

        // A command-line renderer: one plain thread, faster than real time, and no
        // message thread at all.
        std::thread renderer ([&]
        {
            PluginProjectAudioProcessor p;
            p.setNonRealtime (true);
            p.prepareToPlay (rate, blockSize);
            ASSERT_FALSE (p.signalChain->useLegacyEngine);

            if (fromState)
                p.setStateInformation (legacyState.getData(), (int) legacyState.getSize());
            else
                parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f);

            Blocks blocks (p);
            firstDry = blocks.renderUntil ((int) (1.0 * rate), dryLeft, noteAt, noteAt);
            legacyInUse = p.signalChain->useLegacyEngine;

            Blocks again (p);
            again.rendered = blocks.rendered;
            firstMain = again.renderUntil (blocks.rendered + (int) (0.2 * rate), mainLeft, 0);
        });
        renderer.join();

        ASSERT_TRUE (legacyInUse);
        ASSERT_GE (firstDry, noteAt) << "the dry organ stays silent until the key";
        EXPECT_LT (firstDry, noteAt + (int) (0.01 * rate)) << "and the key sounds at once (first sound "
                                                           << (double) firstDry / rate << " s)";
        EXPECT_GE (firstMain, 0) << "on the main output too";
    }
}

TEST (LegacyEngineSwitch, ALiveSwitchKeepsTheFaderClosedUntilTheTablesAreIn)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (rate, blockSize);
    ASSERT_FALSE (p.isNonRealtime());
    auto& chain = *p.signalChain;
    auto& legacy = chain.legacyEngine;

    // A loaded machine: the engine's own thread cannot finish the tables for a while.
    std::unique_lock<std::mutex> tablesHeldBack (legacy.tableBuildLock);

    // The host's automation, from a thread of its own.
    std::thread host ([&p] { parameterOf (p, "btn_OrganVersion1").setValueNotifyingHost (1.0f); });
    host.join();

    Blocks blocks (p);
    blocks.renderUntil ((int) (0.2 * rate), mainLeft, 0);
    ASSERT_TRUE (chain.useLegacyEngine) << "the switch ran at silence";

    // A key struck after the switch and held across the wait for the tables.
    const int keyAt = blocks.rendered + 100;
    EXPECT_EQ (blocks.renderUntil (keyAt + (int) (0.5 * rate), mainLeft, 0, keyAt), -1);
    EXPECT_EQ (chain.outputFader.getGain(), 0.0f) << "the fader stays closed while the tables are missing";

    tablesHeldBack.unlock();
    ASSERT_TRUE (waitFor ([&] { return legacy.tablesBuilt.load() && legacy.wheelTablesReady.load(); }))
        << "the tables built once let through, in a minute";

    const int tablesIn = blocks.rendered;
    const int firstSound = blocks.renderUntil (tablesIn + (int) (0.3 * rate), mainLeft, tablesIn);
    EXPECT_GE (firstSound, 0) << "the held key sounds once the tables are in";
    EXPECT_LT (firstSound, tablesIn + (int) (0.06 * rate)) << "as the fader opens";
    EXPECT_GE (chain.outputFader.getGain(), 1.0f);
}
