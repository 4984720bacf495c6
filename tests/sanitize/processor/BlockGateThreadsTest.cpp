// A host that keeps calling processBlock after releaseResources while another thread
// changes parameters: the processor's block gate lets a block render only while blocks
// may run, and the changing thread apply its changes to the chain only while no block
// may run and none is inside. Under ThreadSanitizer (the program
// zw6_sanitize_processor_thread) the chain is never touched by two threads at once,
// whichever way the host interleaves the calls; a block that may not run outputs silence
// and hands the host's MIDI back as it came.

#include "engine/chain/OrganSignalChain.h"
#include "tests/processor/ProcessorSupport.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (BlockGateThreads, BlocksAfterReleaseResourcesLeaveTheChainToTheChangingThread)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.prepareToPlay (44100.0, 64);

    // "releasing" is set before releaseResources is called, "released" once it has returned.
    std::atomic<bool> releasing { false }, released { false }, done { false };
    std::atomic<int> blocksBeforeRelease { 0 }, renderedBeforeRelease { 0 }, blocksAfterRelease { 0 },
        renderedAfterRelease { 0 }, loudWhileStopped { 0 };

    // The host's audio thread, which goes on calling blocks whatever else happens: each
    // plays a note, so a block that renders is heard, and takes the note in (the MIDI
    // that comes back holds only the processor's own output, none here).
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; ! done.load(); ++block)
        {
            const bool wasReleased = released.load();
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);

            const bool ran = midi.isEmpty();
            // A block that ended before the host began to release ran while blocks were
            // allowed throughout: it rendered, whatever the other thread was changing.
            if (! releasing.load())
            {
                if (ran)
                    ++renderedBeforeRelease;
                ++blocksBeforeRelease;
            }
            if (wasReleased)
                ++blocksAfterRelease;
            if (ran && wasReleased)
                ++renderedAfterRelease;
            if (! ran && buffer.getMagnitude (0, 64) != 0.0f)
                ++loudWhileStopped;
        }
    });

    // The host's other thread automates while blocks run, stops playing in the middle of
    // them (once some have run), and goes on automating.
    auto& octave = parameterOf (p, "cmb_UpperOctave");
    auto& drawbar = parameterOf (p, "sld_db_up_b3");
    auto& reverb = parameterOf (p, "sld_Reverb");
    std::atomic<bool> blocksBefore { true };
    std::thread host ([&]
    {
        for (int round = 0; round < 400; ++round)
        {
            if (round == 100)
            {
                blocksBefore = waitFor ([&] { return blocksBeforeRelease.load() >= 5; });
                releasing = true;
                p.releaseResources();
                released = true;
            }
            octave.setValueNotifyingHost ((float) (round % 3) / 2.0f);
            drawbar.setValueNotifyingHost ((float) (round % 9) / 8.0f);
            reverb.setValueNotifyingHost ((float) (round % 5) / 4.0f);
            if (round % 8 == 0)
                std::this_thread::yield();
        }
    });

    host.join();
    const bool blocksAfter = waitFor ([&] { return blocksAfterRelease.load() >= 10; });
    done = true;
    audio.join();
    ASSERT_TRUE (blocksBefore.load()) << "5 blocks before the release, in a minute";
    ASSERT_TRUE (blocksAfter) << "10 blocks after it, in a minute";

    EXPECT_EQ (renderedBeforeRelease.load(), blocksBeforeRelease.load());
    EXPECT_EQ (renderedAfterRelease.load(), 0);
    EXPECT_EQ (loudWhileStopped.load(), 0);

    // With the blocks gone, the next change brings every waiting one into force.
    octave.setValueNotifyingHost (1.0f);
    EXPECT_EQ (p.signalChain->upperTranspose, 12);
}
