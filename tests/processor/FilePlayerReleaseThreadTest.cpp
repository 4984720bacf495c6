// The MIDI file player stopped, paused and moved on the message thread while the signal
// chain renders its notes on the audio thread. The releases it asks for meanwhile reach
// the chain as the processor hands them over; under ThreadSanitizer (the program
// zw6_sanitize_miditools_thread) nothing of the chain is touched from both threads.

#include "engine/chain/OrganSignalChain.h"
#include "miditools/MidiFilePlayer.h"
#include "processor/FilePlayerRelease.h"

#include <gtest/gtest.h>

#include <array>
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

TEST (FilePlayerReleaseThreads, StopsAndSeeksWhileTheChainRendersItsNotes)
{
    OrganSignalChain chain (44100.0f);
    FilePlayerRelease release;
    MidiFilePlayer player;

    // What the player hands over during a span, kept for the routing after it (audio
    // thread only).
    struct Note { bool on; int key; };
    std::array<Note, 512> handed {};
    size_t numHanded = 0;
    player.onMidiEvent = [&] (const juce::uint8* data, int size)
    {
        if (size == 3 && (data[0] & 0xe0) == 0x80 && numHanded < handed.size())
            handed[numHanded++] = { (data[0] & 0xf0) == 0x90 && data[2] > 0, (int) data[1] };
    };
    // The processor's release: waits for the render while the player runs ahead of it,
    // otherwise goes to the chain.
    player.onAllNotesOff = [&]
    {
        if (! release.deferToRender())
            FilePlayerRelease::askChain (chain);
    };
    ASSERT_TRUE (player.setSequence (busyKeys()));
    player.prepare (44100.0);
    player.setPlaying (true);

    std::atomic<bool> done { false };
    std::atomic<int> spans { 0 };
    std::thread audio ([&]
    {
        constexpr int span = 64;
        float left[span], right[span], dry[span];
        while (! done.load())
        {
            player.beginBlock (span);
            release.setRunningAhead (true);
            for (int i = 0; i < span; ++i)
                player.processSample();
            release.setRunningAhead (false);

            // Routed as the processor routes notes: a release asked for elsewhere first.
            for (size_t n = 0; n < numHanded; ++n)
            {
                chain.applyPendingNotesOff();
                if (handed[n].on)
                    chain.engine.noteOn (1, handed[n].key);
                else
                    chain.engine.noteOff (1, handed[n].key, 64);
            }
            numHanded = 0;
            if (release.takeDue())
                chain.allNotesOff();

            std::fill (left, left + span, 0.0f);
            std::fill (right, right + span, 0.0f);
            chain.renderBlock (left, right, dry, span);
            ++spans;
        }
    });

    for (int i = 0; i < 600; ++i)
    {
        switch (i % 4)
        {
            case 0: player.setPlaying (false); break;                        // pause
            case 1: player.setPosition ((float) (i % 9) / 9.0f); break;      // seek
            case 2: player.setPlaying (true); break;
            default: player.setPlaying (false); player.setPlaying (false); player.setPlaying (true); break;   // stop, rewind, play
        }
        const int until = spans.load() + 2;
        while (spans.load() < until)
            std::this_thread::yield();
    }

    done = true;
    audio.join();
    EXPECT_GT (spans.load(), 1200);
}
