// The MIDI monitor's log and the voice monitor's overview belong to the processor's
// lifetime: an editor closed and opened again shows them as the last one left them.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/monitors/VoiceMonitor.h"

using namespace EditorTest;

TEST (MonitorsAcrossEditors, TheMidiLogAndTheVoiceOverviewComeBackWithTheNextEditor)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    p.prepareToPlay (44100.0, 512);

    {
        auto& editor = fresh.openEditor();
        editor.handleControlEvent ({}, "btn_Show_MidiMonitor", 1.0);
        ASSERT_TRUE (editor.getMidiMonitor()->isVisible());
    }

    // Notes played through the processor while the monitor shows.
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 90 + block), 20);
        p.processBlock (audio, midi);
    }
    // The monitor takes what the blocks queued.
    EXPECT_TRUE (MessagePump::until ([&] { return ! p.midiMonitorFeed.hasEntries(); }));

    const auto log = fresh.editor->getMidiMonitor()->getLogText();
    const int lines = fresh.editor->getMidiMonitor()->getLineCount();
    ASSERT_GE (lines, 4) << log;

    // A file playing with its overview shown.
    juce::MidiMessageSequence track;
    for (int i = 0; i < 8; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 240.0 * i);
        track.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * i), 240.0 * i + 200.0);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto midiFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("monitors-tune.mid");
    midiFile.deleteFile();
    {
        juce::FileOutputStream out (midiFile);
        midi.writeTo (out);
    }
    ASSERT_TRUE (p.midiFilePlayer->loadFile (midiFile.getFullPathName()));
    p.sendActionMessage ("PlayExternalMidifile");
    MessagePump::until ([&] { return p.midiFilePlayer->isPlaying() && fresh.editor->getVoiceMonitor()->isShowingSequence(); });
    ASSERT_TRUE (p.midiFilePlayer->isPlaying());
    const auto* voices = fresh.editor->getVoiceMonitor();
    ASSERT_TRUE (voices->isShowingSequence());
    const auto overview = voices->getOverviewImage().createCopy();
    ASSERT_TRUE (overview.isValid());

    // The editor closes (as a host closes its window) and a new one opens.
    auto& again = fresh.openEditor();
    MessagePump::drain (3);

    auto* monitor = again.getMidiMonitor();
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getLogText(), log);
    EXPECT_EQ (monitor->getLineCount(), lines);

    auto* newVoices = again.getVoiceMonitor();
    ASSERT_NE (newVoices, nullptr);
    EXPECT_TRUE (newVoices->isShowingSequence());
    const auto& shown = newVoices->getOverviewImage();
    ASSERT_TRUE (shown.isValid()) << "the overview is drawn again";
    ASSERT_EQ (shown.getBounds(), overview.getBounds());
    int differing = 0;
    for (int y = 0; y < shown.getHeight(); y += 3)
        for (int x = 0; x < shown.getWidth(); x += 3)
            differing += shown.getPixelAt (x, y) != overview.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // Clearing the log and discarding the file are remembered as well.
    monitor->clearLog();
    p.midiFilePlayer->setPlaying (false);
    newVoices->clearSequence();
    auto& third = fresh.openEditor();
    MessagePump::drain (3);
    EXPECT_EQ (third.getMidiMonitor()->getLineCount(), 0);
    EXPECT_TRUE (third.getMidiMonitor()->getLogText().isEmpty());
    EXPECT_FALSE (third.getVoiceMonitor()->isShowingSequence());
    EXPECT_FALSE (third.getVoiceMonitor()->getOverviewImage().isValid());

    midiFile.deleteFile();
}
