// The rotary speed switch and its brake moved at once from three threads, as they are
// played: the organist's aftertouch moves the switch inside the processor's own block on
// the audio thread, a host automates the brake on its own thread, and the editor moves the
// switch on the message thread. The processor keeps the two consistent through a link
// that all of them read and write; under ThreadSanitizer (the program
// zw6_sanitize_processor_thread) none of it is touched unsynchronised, and releasing the
// brake returns to the switch's last end position, whichever thread set it.

#include "tests/processor/ProcessorSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int blockSize = 64;

/** The host's audio thread: blocks whose only MIDI is aftertouch, full or none, which
    the processor turns into the switch's fast or slow position. */
struct PedalledBlocks
{
    explicit PedalledBlocks (PluginProjectAudioProcessor& p) : processor (p) { midi.ensureSize (256); }

    void render (bool fast)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, fast ? 127 : 0), 0);
        processor.processBlock (buffer, midi);
    }

    PluginProjectAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST (RotaryBrakeLinkThreads, ThePedalTheHostAndTheEditorMoveTheSwitchAndTheBrakeAtOnce)
{
    CleanSettingsFolder clean;
    PluginProjectAudioProcessor p;
    p.useAftertouch = true;
    p.prepareToPlay (44100.0, blockSize);
    auto& speed = parameterOf (p, "sld_RotarySwitch");
    auto& brake = parameterOf (p, "btn_RotaryBrake");

    // Each thread goes on until it has made its own changes and the others have made
    // some of theirs, so that all three overlap however the machine schedules them.
    constexpr int rounds = 2000;
    std::atomic<int> blocks { 0 }, brakeMoves { 0 }, switchMoves { 0 };
    auto othersBusy = [&] { return blocks.load() < rounds || brakeMoves.load() < rounds || switchMoves.load() < rounds; };

    std::thread audio ([&]
    {
        PedalledBlocks pedal (p);
        for (int i = 0; i < rounds || othersBusy(); ++i)
        {
            pedal.render (i % 2 == 0);
            ++blocks;
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < rounds || othersBusy(); ++i)
        {
            brake.setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
            ++brakeMoves;
        }
    });

    static constexpr float positions[] = { 0.0f, 1.0f, 0.5f, 0.1f, 0.9f };
    for (int i = 0; i < rounds || othersBusy(); ++i)
    {
        speed.setValueNotifyingHost (positions[i % 5]);
        ++switchMoves;
    }

    host.join();
    audio.join();

    // Releasing the brake returns to the last end position, whichever thread set it:
    // the pedal inside a block, or the editor.
    struct Case { const char* by; float end; float released; };
    const Case cases[] {
        { "the pedal, fast", 1.0f, 1.0f },
        { "the pedal, slow", 0.0f, 0.0f },
        { "the editor, near fast", 0.9f, 1.0f },
        { "the editor, near slow", 0.1f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.by);
        if (juce::String (c.by).startsWith ("the pedal"))
        {
            std::thread pedalThread ([&] { PedalledBlocks (p).render (c.end > 0.5f); });
            pedalThread.join();
        }
        else
        {
            speed.setValueNotifyingHost (c.end);
        }

        std::thread hostThread ([&] { brake.setValueNotifyingHost (1.0f); });
        hostThread.join();
        EXPECT_EQ (speed.getValue(), 0.5f) << "braked";

        std::thread releasing ([&] { brake.setValueNotifyingHost (0.0f); });
        releasing.join();
        EXPECT_EQ (speed.getValue(), c.released);
    }

    p.releaseResources();
}
