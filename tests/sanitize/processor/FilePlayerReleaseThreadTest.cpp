// The processor's MIDI file player paused, moved, stopped and started on the message
// thread while the processor's own blocks play its notes on the audio thread. The
// releases the player asks for meanwhile reach the signal chain as the processor hands
// them over; under ThreadSanitizer (the program zw6_sanitize_processor_thread) nothing
// of the chain is touched from both threads, and a stop leaves no key held.

#include "engine/chain/OrganSignalChain.h"
#include "miditools/player/MidiFilePlayer.h"
#include "tests/processor/ProcessorSupport.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
juce::MidiFile busyKeys()
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < 400; ++i)
    {
        const int note = 48 + (i * 7) % 36;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), i * 2);
        track.addEvent (juce::MidiMessage::noteOff (1, note), i * 2 + 3);
    }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (24);
    file.addTrack (track);
    return file;
}
} // namespace

TEST (FilePlayerReleaseThreads, TheMessageThreadStopsAndSeeksWhileTheBlocksPlayTheNotes)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    auto& player = *p.midiFilePlayer;
    ASSERT_TRUE (player.setSequence (busyKeys()));
    p.prepareToPlay (44100.0, 64);
    player.setPlaying (true);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    // Blocks that ended with keys of the file down: the notes reached the organ while
    // the message thread moved the player.
    std::atomic<int> blocksHoldingKeys { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! done.load())
        {
            midi.clear();
            p.processBlock (buffer, midi);
            if (p.signalChain->engine.areKeysHeld())
                ++blocksHoldingKeys;
            ++blocks;
        }
    });

    // Whatever ends the test, the audio thread stops first.
    const AtScopeEnd stopAudio { [&]
    {
        done = true;
        if (audio.joinable())
            audio.join();
    } };

    // Each change waits for two blocks, so that every one meets notes being played.
    for (int i = 0; i < 600; ++i)
    {
        switch (i % 4)
        {
            case 0: player.setPlaying (false); break;                        // pause
            case 1: player.setPosition ((float) (i % 9) / 9.0f); break;      // seek
            case 2: player.setPlaying (true); break;
            default: player.setPlaying (false); player.setPlaying (false); player.setPlaying (true); break;   // stop, rewind, play
        }
        const int until = blocks.load() + 2;
        ASSERT_TRUE (waitFor ([&] { return blocks.load() >= until; })) << "two blocks after change " << i << ", in a minute";
    }

    // A stop on this thread while the blocks play: by the block after it, no key is held.
    player.setPlaying (false);
    player.setPlaying (false);
    const int until = blocks.load() + 2;
    ASSERT_TRUE (waitFor ([&] { return blocks.load() >= until; })) << "two blocks after the stop, in a minute";
    done = true;
    audio.join();

    // Each of the 150 starts from the beginning played the note on the first tick in the
    // first whole block after it, and the block ended with it down.
    EXPECT_GE (blocksHoldingKeys.load(), 150) << "the file's notes were played";
    EXPECT_FALSE (p.signalChain->engine.areKeysHeld());
}
