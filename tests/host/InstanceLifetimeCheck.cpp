// Hosts create and destroy instances over and over (scanning, undo, project reloads):
// the plug-in must survive that on the host's thread while its own message thread runs.

#include "host/Vst3Direct.h"
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<juce::PluginDescription> bundleDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZW6_VST3_BUNDLE);
    return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
}

/** A few blocks with notes on the three manuals and a controller, as a host plays them;
    false when any output sample is not finite. */
bool playSomeBlocks (juce::AudioPluginInstance& plugin, int instanceNumber)
{
    plugin.prepareToPlay (44100.0, 256);
    bool finite = true;

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + instanceNumber % 12, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 90), 10);
            midi.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 90), 20);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 30);
        }
        if (block == 3)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }

    plugin.releaseResources();
    return finite;
}
} // namespace

TEST (Vst3Lifetime, HundredsOfInstancesAreCreatedPlayedAndDestroyed)
{
    auto description = bundleDescription();
    ASSERT_NE (description, nullptr) << "could not load " << ZW6_VST3_BUNDLE;

    juce::VST3PluginFormat format;
    constexpr int instances = 200;
    int played = 0;

    for (int n = 0; n < instances; ++n)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*description, 44100.0, 256, error);
        ASSERT_NE (plugin, nullptr) << "instance " << n << ": " << error;

        EXPECT_TRUE (playSomeBlocks (*plugin, n)) << "instance " << n;

        // Every few instances an editor is opened and closed on the host's thread as
        // well, with its monitors; the message loop runs in between so their timers fire.
        if (n % 25 == 0 && plugin->hasEditor())
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            plugin->editorBeingDeleted (editor.get());
            editor.reset();
        }

        plugin.reset();
        ++played;
    }

    EXPECT_EQ (played, instances);
}

TEST (Vst3Lifetime, InstancesMadeAndFreedAtOnceOnSeveralThreadsWithNoneAliveBetween)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Components and controllers made from the module's factory on several threads at
    // once, as a host opens a session's tracks on worker threads, each started and
    // stopped and freed at once, round after round with none alive between. Each of them
    // counts itself among the framework's users and takes the plug-in's message thread:
    // in a process of its own, since a crash is the failure looked for.
    constexpr int rounds = 40;
    constexpr int threads = 8;

    const auto makeAndFreeAtOnce = []
    {
        int notMade = 0;
        for (int round = 0; round < rounds; ++round)
        {
            const HangWatchdog watchdog ("a round of VST3 instances made and freed at once", std::chrono::seconds (120));
            std::atomic<int> ready { 0 }, done { 0 }, failed { 0 };
            std::vector<std::thread> hosts;
            for (int t = 0; t < threads; ++t)
            {
                hosts.emplace_back ([&]
                {
                    ++ready;
                    while (ready.load() < threads)
                        std::this_thread::yield();
                    {
                        Vst3Direct::DirectInstance instance;
                        if (! instance.isValid() || ! instance.start (48000.0, 256))
                            ++failed;
                        ++done;
                        while (done.load() < threads)
                            std::this_thread::yield();
                    }
                });
            }
            for (auto& host : hosts)
                host.join();
            notMade += failed.load();
        }
        return notMade;
    };

    EXPECT_EXIT (std::_Exit (makeAndFreeAtOnce() == 0 ? 0 : 101), testing::ExitedWithCode (0), "");
}
