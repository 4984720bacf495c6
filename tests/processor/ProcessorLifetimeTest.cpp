#include "ProcessorSupport.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
bool playAFewBlocks (PluginProjectAudioProcessor& p, int note)
{
    p.prepareToPlay (44100.0, 256);
    bool finite = true;
    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    p.releaseResources();
    return finite;
}

juce::File writeMidiFile (const juce::File& file, int ticks)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), ticks);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace

// A host builds and destroys instances on its own thread while the framework's message
// thread delivers timer and async callbacks: nothing in the processor may be a component
// or a timer that callback could reach mid-destruction.
TEST (ProcessorLifetime, InstancesComeAndGoOnAHostThreadWhileMessagesRun)
{
    CleanSettingsFolder clean;
    constexpr int instances = 24;
    std::atomic<int> played { 0 }, finite { 0 };

    std::thread host ([&]
    {
        for (int n = 0; n < instances; ++n)
        {
            auto p = std::make_unique<PluginProjectAudioProcessor>();
            finite += playAFewBlocks (*p, 48 + n) ? 1 : 0;
            p.reset();
            ++played;
        }
    });

    // The message thread keeps dispatching meanwhile, as the plug-in's own thread does.
    EXPECT_TRUE (MessagePump::until ([&] { return played.load() >= instances; }, 120000)) << "every instance played, in two minutes";
    host.join();

    EXPECT_EQ (played.load(), instances);
    EXPECT_EQ (finite.load(), instances);
}

TEST (ProcessorLifetime, TheEditorsMonitorsAreMadeFromTheProcessor)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;

    {
        VoiceMonitor monitor;
        p.attachVoiceMonitor (monitor);
        EXPECT_EQ (monitor.backgroundColour, juce::Colour (0xFF2C2A2A));
        EXPECT_EQ (monitor.positionLineColour, juce::Colour (0xFFBAF4FF));
        ASSERT_TRUE (monitor.positionCallback != nullptr && monitor.seekCallback != nullptr && monitor.fileCallback != nullptr);
        EXPECT_EQ (monitor.positionCallback(), 0.0f) << "nothing loaded";

        // A dropped file reaches the processor's player; a seek moves it.
        const auto file = writeMidiFile (CleanSettingsFolder::folder().getChildFile ("drop.mid"), 4800);
        ActionMessageCollector messages;
        p.addActionListener (&messages);
        monitor.filesDropped ({ file.getFullPathName() }, 0, 0);
        EXPECT_GT (p.midiFilePlayer->getLength(), 0);
        monitor.seekCallback (0.5f);
        EXPECT_NEAR (monitor.positionCallback(), 0.5f, 0.01f);
        monitor.setShowingSequence (true);   // as the editor does once the file plays
        MessagePump::until ([&] { return messages.messages.contains ("PlayExternalMidifile")
                                         && std::abs (monitor.getPosition() - 0.5f) <= 0.01f; });
        EXPECT_TRUE (messages.messages.contains ("PlayExternalMidifile"));
        EXPECT_NEAR (monitor.getPosition(), 0.5f, 0.01f) << "the monitor's timer follows the player";
        p.removeActionListener (&messages);
    }

    // A second editor gets a fresh monitor of the same feed.
    for (int round = 0; round < 2; ++round)
    {
        MidiMonitor monitor (p.midiMonitorFeed);
        juce::Component parent;
        parent.setSize (400, 300);
        parent.addAndMakeVisible (monitor);
        EXPECT_TRUE (p.midiMonitorFeed.isAccepting());
        parent.removeChildComponent (&monitor);
        EXPECT_FALSE (p.midiMonitorFeed.isAccepting());
    }
}
