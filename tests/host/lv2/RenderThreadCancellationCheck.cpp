// A sound server's client library (JACK's) cancels the thread that renders at any
// instruction when its host deactivates the client: jalv quits that way. Most of the
// organ's render is noexcept code, where a cancellation ends the whole program through
// std::terminate, so the host aborted instead of closing ("terminate called without an
// active exception", now and then as jalv quit). Each entry a host renders through is
// driven here by a thread that takes cancellation as JACK's threads do (at once), and
// cancelled while it renders: the thread must end, and the host go on.

#include "host/lv2/Lv2Direct.h"
#include "processor/PluginProcessor.h"
#include "support/CancelledLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <functional>

namespace
{
/** Renders block after block on a thread cancelled as libjack's are, `times` times, each
    once it has rendered a few blocks: exits with 0 once each has ended by its
    cancellation with the host still running. A cancellation that meets the render's
    noexcept code aborts instead. The loop itself only counts: all else it does is the
    render, so a cancellation almost always meets it there. */
[[noreturn]] void cancelWhileRendering (const std::function<void()>& renderBlock, int times)
{
    for (int i = 0; i < times; ++i)
        if (! CancelledLoop::runThenCancel (renderBlock, 3 + i))
            std::_Exit (1);
    std::_Exit (0);
}

constexpr int cancellations = 8;
constexpr int blockLength = 256;
} // namespace

TEST (RenderThreadCancellation, TheLv2PluginsRunEndsTheThreadNotTheHost)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            Lv2Direct::Instance organ;
            if (! organ.isValid())
                std::_Exit (2);
            organ.activate();
            // A chord held, so that every block renders keys as well as the effects.
            for (const int key : { 48, 55, 60, 64, 67 })
                organ.noteOn (0, 1, key);
            organ.run (blockLength);
            // Then only the plug-in's own call, on buffers connected once, as a host's
            // process thread makes it.
            cancelWhileRendering ([&organ] { organ.process (blockLength); }, cancellations);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (RenderThreadCancellation, TheProcessorsBlockEndsTheThreadNotTheHost)
{
    // The processor as the other wrappers reach it (the VST3 one, the standalone's
    // device): its block alone holds the cancellation off.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            PluginProjectAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (48000.0, blockLength);
            processor.prepareToPlay (48000.0, blockLength);
            juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockLength);
            juce::MidiBuffer midi;
            for (const int key : { 48, 55, 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            // Only the block in the loop: what the block leaves in `midi` is the next
            // one's input (nothing, for a processor that sends nothing out).
            cancelWhileRendering ([&] { processor.processBlock (buffer, midi); }, cancellations);
        },
        ::testing::ExitedWithCode (0), "");
}
