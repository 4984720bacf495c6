// The audio player's page with a file loaded: the player plays along with the organ and its
// loudness map is drawn under the song list.

#include "miditools/monitors/MidiMonitor.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "services/QvoJuceAudioPlayer.h"
#include "support/TestOutput.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/layout/PluginUI.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EditorTest;

TEST (AudioPlayerPage, ALoadedFileIsMappedAndPlaysWithTheOrgan)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    // The rate matches the file written below, and the processor is prepared before any
    // processBlock call further down.
    p.prepareToPlay (44100.0, 512);

    // Two seconds of a swelling tone: its map rises from left to right.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("swell.wav");
    {
        // 88200 frames at 44100 Hz is the two seconds; the right channel carries the same tone at
        // half the level of the left.
        juce::AudioBuffer<float> b (2, 88200);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // The level ramps linearly from 0 toward 0.9; for example, at frame 44100 it is 0.9 *
            // 0.5 = 0.45.
            const auto level = 0.9f * (float) i / (float) b.getNumSamples();
            const auto s = level * std::sin (0.06f * (float) i);
            b.setSample (0, i, s);
            b.setSample (1, i, 0.5f * s);
        }
        juce::WavAudioFormat wav;
        auto out = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream, so the unique_ptr lets go of it; had creation failed,
        // the unique_ptr would still have deleted it.
        out.release();
        // The writer is destroyed when this block ends, which finishes the file before the player
        // opens it.
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    auto& editor = fresh.openEditor();
    auto& player = *p.audioPlayer;
    player.playlist.add (juce::URL (file));
    player.selectItem (0);
    // Loading completes through posted messages, so the pump runs until the player reports a
    // loaded file.
    ASSERT_TRUE (MessagePump::until ([&] { return player.hasLoadedFile(); }));
    // The map is built away from the test thread; this waits for that work to finish and fails the
    // test if it does not finish within the given limit.
    ASSERT_TRUE (player.loudnessMap->waitUntilIdle (20000));
    MessagePump::drain (3);   // what the map's end posted

    const auto& points = player.loudnessMap->getCurrentEntry().points;
    ASSERT_GT (points.size(), 10u);
    // With a rising level, the first value of the earliest point is below that of the last point.
    EXPECT_LT (points.front().first, points.back().first) << "the map rises with the swell";

    // The file sounds in the processor's output while the organ is silent.
    juce::AudioBuffer<float> block (2, 512);
    float peak = 0.0f;
    // 100 blocks of 512 frames is 51200 frames, about 1.16 s at 44100 Hz; the MIDI buffers stay
    // empty, so any output above the threshold comes from the player.
    for (int i = 0; i < 100; ++i)
    {
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        peak = juce::jmax (peak, block.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.05f);

    editor.getSurface()->showPanel ("AUDIO PLAYER");
    MessagePump::drain (3);
    TestOutput::writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), "editor", "audio-player-with-file.png");
    file.deleteFile();
}

TEST (MonitorPages, TheMonitorsSitInTheirPagesAndTheMidiMonitorFollowsItsButton)
{
    FreshProcessor fresh;
    auto& editor = fresh.openEditor();
    auto* surface = editor.getSurface();

    // Casting to Component lets the pointers be compared with the panels the surface returns.
    auto* midiMonitor = static_cast<juce::Component*> (editor.getMidiMonitor());
    auto* voiceMonitor = static_cast<juce::Component*> (editor.getVoiceMonitor());
    ASSERT_NE (midiMonitor, nullptr);
    ASSERT_NE (voiceMonitor, nullptr);

    EXPECT_EQ (midiMonitor->getParentComponent(), surface->getPanel ("panel_settings"));
    EXPECT_EQ (midiMonitor->getBounds(), juce::Rectangle<int> (300, 100, 700, 640));
    EXPECT_FALSE (midiMonitor->isVisible()) << "the settings page opens on its own controls";
    EXPECT_EQ (voiceMonitor->getParentComponent(), surface->getPanelByTabName ("AUDITION"));
    EXPECT_EQ (voiceMonitor->getBounds(), juce::Rectangle<int> (4, 180, 1016, 400));
    EXPECT_TRUE (voiceMonitor->isVisible());

    // Each event with value 1 flips the monitor's visibility, so the same event sent twice first
    // shows it and then hides it again.
    editor.handleControlEvent ({}, "btn_Show_MidiMonitor", 1.0);
    EXPECT_TRUE (midiMonitor->isVisible());
    editor.handleControlEvent ({}, "btn_Show_MidiMonitor", 1.0);
    EXPECT_FALSE (midiMonitor->isVisible());

    // Each page is opened and the pump drained before the snapshot, so the picture shows the page
    // after its layout has settled.
    for (auto* tab : { "AUDITION", "SETTINGS" })
    {
        surface->showPanel (tab);
        MessagePump::drain (3);
        TestOutput::writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                              "editor", juce::String ("monitor-page-") + tab + ".png");
    }

    // The monitors go with the editor's pages, not before them.
    fresh.editor.reset();
}
