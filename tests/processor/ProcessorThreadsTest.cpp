// The processor used from the threads a host really uses: a host that prepares on a
// thread of its own while the editor changes settings on the message thread.

#include "ProcessorSupport.h"
#include "engine/chain/OrganSignalChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (ProcessorThreads, MessageThreadSettingsMeetAHostPreparingElsewhere)
{
    // Each preparation to the other engine rate replaces the signal chain; the tuning,
    // the swell curve, the drawbar preset keys and releaseResources use the chain on
    // the message thread meanwhile and must never meet a chain being deleted.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    std::atomic<bool> done { false };
    std::atomic<int> preparations { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 24; ++i)
        {
            p.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
            ++preparations;
        }
        done = true;
    });

    int rounds = 0;
    while (! done.load())
    {
        p.setGlobalSetting ("GlobalTuning", juce::String (1 + rounds % 21));
        p.setGlobalSetting ("SwellPedalCurve", juce::String (1 + rounds % 6));
        p.saveDrawbarPresetKeys();
        p.loadDrawbarPresetKeys();
        p.releaseResources();
        ++rounds;
    }
    host.join();

    EXPECT_EQ (preparations.load(), 24);
    EXPECT_GT (rounds, 0);

    // The chain in place at the end has the settings made last.
    p.setGlobalSetting ("GlobalTuning", "15");
    p.setGlobalSetting ("SwellPedalCurve", "3");
    EXPECT_EQ (p.signalChain->engine.getTuning(), 444.0f);
    EXPECT_EQ (p.signalChain->swellCurve.load(), 3);
    EXPECT_EQ (p.engineSampleRate, 44100.0f);
}

TEST (ProcessorThreads, ReleaseResourcesHandsTheReleaseToTheNextBlock)
{
    // The keys belong to the audio thread: releaseResources (a host's message thread)
    // asks for the release, and the next block that may render lets the notes go.
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, 256);
    p.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (block, midi);
    EXPECT_TRUE (p.signalChain->engine.isKeyActive (1, 60 - 36));

    p.releaseResources();
    EXPECT_TRUE (p.signalChain->engine.isKeyActive (1, 60 - 36)) << "not on the calling thread";
    midi.clear();
    p.processBlock (block, midi);
    EXPECT_TRUE (p.signalChain->engine.isKeyActive (1, 60 - 36)) << "nor by a block called before the next preparation";

    p.prepareToPlay (44100.0, 256);
    p.processBlock (block, midi);
    EXPECT_FALSE (p.signalChain->engine.isKeyActive (1, 60 - 36));
}
