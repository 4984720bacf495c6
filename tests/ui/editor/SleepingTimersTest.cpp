// Timers of the editor's monitors and of the recorder run only while what they drive
// moves: the MIDI log sleeps until a message comes and again once it has shown it, the
// voice monitor follows the player only while a sequence is shown, and the recorder
// collects only while it records. Nothing here is timed: each state is waited for.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/monitors/MidiMonitor.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/monitors/VoiceMonitor.h"

using namespace EditorTest;

namespace
{
    /** Pumps until the condition holds (or a bound far beyond any normal delay). */
    bool eventually (const std::function<bool()>& condition)
    {
        return MessagePump::until (condition);
    }

    void play (PluginProjectAudioProcessor& p, const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (message, 10);
        p.processBlock (audio, midi);
    }
}

TEST (SleepingTimers, TheMidiLogSleepsUntilAMessageComesAndAgainOnceItIsShown)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    p.prepareToPlay (44100.0, 512);
    auto& editor = fresh.openEditor();
    editor.handleControlEvent ({}, "btn_Show_MidiMonitor", 1.0);
    auto* monitor = editor.getMidiMonitor();
    ASSERT_TRUE (monitor->isAcceptingEntries());

    // Shown with nothing coming: nothing to drain, once what the editor posted is delivered.
    MessagePump::drain (3);
    EXPECT_FALSE (monitor->isDraining());
    const int before = monitor->getLineCount();

    // Played notes wake it, show, and it sleeps again; each time.
    for (int note : { 60, 64, 67 })
    {
        const int lines = monitor->getLineCount();
        play (p, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        EXPECT_TRUE (eventually ([&] { return monitor->getLineCount() == lines + 1; })) << note;
        EXPECT_TRUE (monitor->getLogText().contains (juce::String::formatted ("NOTE: %3d", note))) << note;
        EXPECT_TRUE (eventually ([&] { return ! monitor->isDraining(); })) << note;
    }
    EXPECT_EQ (monitor->getLineCount(), before + 3);

    // Several blocks in a row arrive whole, and then it sleeps.
    for (int i = 0; i < 10; ++i)
        play (p, juce::MidiMessage::controllerEvent (1, 7, i));
    EXPECT_TRUE (eventually ([&] { return monitor->getLineCount() == before + 13; }));
    EXPECT_TRUE (eventually ([&] { return ! monitor->isDraining(); }));

    // Hidden, it takes nothing and stays asleep.
    editor.handleControlEvent ({}, "btn_Show_MidiMonitor", 0.0);
    ASSERT_FALSE (monitor->isAcceptingEntries());
    play (p, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100));
    EXPECT_FALSE (p.midiMonitorFeed.hasEntries());
    MessagePump::drain (3);
    EXPECT_FALSE (monitor->isDraining());
    EXPECT_EQ (monitor->getLineCount(), before + 13);

    // A new editor's monitor of the same log wakes for the next message too.
    auto& again = fresh.openEditor();
    again.handleControlEvent ({}, "btn_Show_MidiMonitor", 1.0);
    auto* next = again.getMidiMonitor();
    ASSERT_TRUE (next->isAcceptingEntries());
    EXPECT_FALSE (next->isDraining());
    play (p, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100));
    EXPECT_TRUE (eventually ([&] { return next->getLineCount() == before + 14; }));
    EXPECT_TRUE (eventually ([&] { return ! next->isDraining(); }));
}

TEST (SleepingTimers, TheVoiceMonitorFollowsThePlayerOnlyWhileASequenceIsShown)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    p.prepareToPlay (44100.0, 512);
    auto& editor = fresh.openEditor();
    auto* voices = editor.getVoiceMonitor();

    MessagePump::drain (3);
    EXPECT_FALSE (voices->isShowingSequence());
    EXPECT_FALSE (voices->isFollowingPosition()) << "nothing loaded";

    juce::MidiMessageSequence track;
    for (int i = 0; i < 8; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 480.0 * i);
        track.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * i), 480.0 * i + 400.0);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const juce::TemporaryFile file (".mid");
    {
        juce::FileOutputStream out (file.getFile());
        midi.writeTo (out);
    }
    ASSERT_TRUE (p.midiFilePlayer->loadFile (file.getFile().getFullPathName()));
    p.sendActionMessage ("PlayExternalMidifile");
    ASSERT_TRUE (eventually ([&] { return voices->isShowingSequence(); }));
    EXPECT_TRUE (voices->isFollowingPosition());

    // The player moves on as blocks are rendered: the monitor's line follows it.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer none;
        p.processBlock (audio, none);
    }
    EXPECT_TRUE (eventually ([&] { return voices->getPosition() > 0.0f; }));

    // Stopped and cleared: nothing to follow.
    p.midiFilePlayer->setPlaying (false);
    voices->clearSequence();
    EXPECT_FALSE (voices->isFollowingPosition());
    MessagePump::drain (3);   // nothing posted before starts it again
    EXPECT_FALSE (voices->isFollowingPosition());
}

TEST (SleepingTimers, TheRecorderCollectsOnlyWhileItRecords)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    auto& recorder = *p.sessionRecorder;
    EXPECT_TRUE (eventually ([&] { return ! recorder.isCollecting(); })) << "not recording";

    p.prepareToPlay (44100.0, 512);
    p.sessionRecorderOn = true;
    p.setSessionRecorderEnabled (true);
    EXPECT_TRUE (recorder.isCollecting());

    // Recording, the timer keeps collecting what is played.
    play (p, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (eventually ([&] { return ! recorder.isEmpty(); }));
    EXPECT_TRUE (recorder.isCollecting());
    EXPECT_FALSE (recorder.isEmpty());

    p.sessionRecorderOn = false;
    p.setSessionRecorderEnabled (false);
    EXPECT_TRUE (eventually ([&] { return ! recorder.isCollecting(); }));
    EXPECT_FALSE (recorder.isEmpty()) << "what was recorded stays";
}
