/*
 * Tests of the remote input switch: a receiver listening on the port stored as "RemotePort", the
 * on/off state stored as "RemoteInput" and applied again by prepareToPlay, switching while another
 * thread runs processBlock, and a sender's audio and note reaching the organ. freePort supplies
 * the port for each test.
 */
#include "ProcessorSupport.h"
#include "miditools/remote/IPCReceiverClass.h"
#include "tests/miditools/RemoteInputWire.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ProcessorRemoteInput, SwitchingOnTwiceReplacesTheReceiverOnTheSamePort)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (p.hasRemoteInput());

    p.setGlobalSetting ("RemotePort", juce::String (freePort()));
    // The second enable must succeed too, which means the first receiver has released the port
    // before the new one binds it. The return value tells whether remote input is on afterwards.
    EXPECT_TRUE (p.setRemoteInputEnabled (true));
    EXPECT_TRUE (p.setRemoteInputEnabled (true)) << "the first server let go of the port";
    EXPECT_NE (p.remoteInput, nullptr);
    EXPECT_EQ (p.getGlobalSetting ("RemoteInput", "0"), juce::String ("1"));

    // prepareToPlay applies the stored switch again.
    p.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (p.hasRemoteInput());

    // Disabling returns false, frees the receiver and stores "0".
    EXPECT_FALSE (p.setRemoteInputEnabled (false));
    EXPECT_FALSE (p.hasRemoteInput());
    EXPECT_EQ (p.remoteInput, nullptr);
    EXPECT_EQ (p.getGlobalSetting ("RemoteInput", "0"), juce::String ("0"));
}

TEST (ProcessorRemoteInput, SwitchingWhileTheAudioThreadRunsIsSafe)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 128);
    p.setGlobalSetting ("RemotePort", juce::String (freePort()));

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! stop)
        {
            midi.clear();
            p.processBlock (buffer, midi);
        }
    });

    // Alternates on and off while processBlock runs on the other thread. i = 19 is odd, so the
    // last call turns remote input off.
    for (int i = 0; i < 20; ++i)
        p.setRemoteInputEnabled (i % 2 == 0);
    stop = true;
    audio.join();
    EXPECT_FALSE (p.hasRemoteInput());
}

TEST (ProcessorRemoteInput, AudioAndMidiFromASenderReachTheOrgan)
{
    using namespace RemoteInputWire;
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, 128);
    p.prepareToPlay (44100.0, 128);
    const int port = freePort();
    p.setGlobalSetting ("RemotePort", juce::String (port));
    ASSERT_TRUE (p.setRemoteInputEnabled (true));

    Sender sender (port);
    ASSERT_TRUE (sender.connected);
    WireMessage message;
    // 128 frames at 0.25 on both channels, plus a note-on for note 60 on channel 1 at offset 0.
    message.audio = { std::vector<float> (128, 0.25f), std::vector<float> (128, 0.25f) };
    message.midi = { { 0, { 0x90, 60, 100 } } };
    ASSERT_TRUE (sender.send (frame (message.encode())));

    // Blocks run until the message has arrived and was taken.
    bool arrived = false;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
    // Blocks are polled for up to 20 seconds, sleeping 5 ms between them, until the measured
    // remote level rises above 0.4.
    while (! arrived && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        arrived = p.remoteInputLevel.load() > 0.4f;
        if (! arrived)
            juce::Thread::sleep (5);
    }
    EXPECT_TRUE (arrived) << "the remote audio is mixed into the organ's input";
    EXPECT_EQ (p.upperMidiActivity.load(), 3) << "the remote note reached the upper manual";
}
