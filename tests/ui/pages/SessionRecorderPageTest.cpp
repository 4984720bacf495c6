// The session recorder page on its own, over the shipped surface: when the recorded
// session goes to the MIDI file player, what discarding it does, and the save command
// with nothing to save.

#include "PageBench.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/monitors/VoiceMonitor.h"
#include "ui/SessionRecorderPage.h"

#include <gtest/gtest.h>

using namespace PageTesting;

namespace
{
    struct RecorderBench : PageBench
    {
        RecorderBench()
        {
            processor.prepareToPlay (44100.0, 512);
            processor.midiFilePlayer->unload();
        }
        ~RecorderBench() override
        {
            switchRecorder (false);
            processor.releaseResources();
        }

        void switchRecorder (bool on)
        {
            processor.sessionRecorderOn = on;
            processor.setSessionRecorderEnabled (on);
        }

        /** Plays a few notes into the processor, block by block, as a MIDI input would. */
        void playNotes (int notes)
        {
            juce::AudioBuffer<float> audio (2, 512);
            for (int block = 0; block < notes * 10; ++block)
            {
                juce::MidiBuffer midi;
                if (block % 10 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block / 10, (juce::uint8) 100), 10);
                if (block % 10 == 6)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block / 10), 10);
                audio.clear();
                processor.processBlock (audio, midi);
            }
            settle();   // what the blocks posted (the recorder collects whenever it is read)
        }

        VoiceMonitor voices;
        SessionRecorderPage page { processor, [this] { return &voices; }, context() };
    };
}

TEST (SessionRecorderPage, TheRecordingGoesToThePlayerWhenItHoldsNotes)
{
    struct Case
    {
        const char* name;
        int notes;
        bool onWhenTaken;   // the recorder's switch when the session is asked for
        bool taken;
    };
    const Case cases[] {
        { "notes played, recorder switched off since: the take it ended", 3, false, true },
        { "recorder on, nothing played", 0, true, false },
        { "recorder on, notes played", 3, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecorderBench b;
        b.switchRecorder (true);
        b.playNotes (c.notes);
        b.processor.sessionRecorderOn = c.onWhenTaken;

        EXPECT_EQ (b.page.takeRecordingIntoPlayer(), c.taken);
        EXPECT_EQ (b.processor.midiFilePlayer->isLoaded(), c.taken);
        EXPECT_FALSE (b.processor.midiFilePlayer->isPlaying()) << "taken, not played";
        EXPECT_FALSE (b.processor.sessionRecorder->recording.load() && c.taken) << "a taken session stops recording";
    }
}

TEST (SessionRecorderPage, AuditionPlaysTheSessionAndDiscardStartsANewOne)
{
    RecorderBench b;
    b.switchRecorder (true);
    b.playNotes (2);

    b.page.handle (PageBench::press ("btn_AuditionView"), 1.0);
    EXPECT_TRUE (MessagePump::until ([&] { return b.heard.contains (ActionMessages::auditionMidiFile); }));
    EXPECT_TRUE (b.heard.contains (ActionMessages::auditionMidiFile));

    // What the editor does with that message: stop, hand over, play, show the page.
    b.page.audition();
    EXPECT_EQ (b.currentTabName(), "AUDITION");
    EXPECT_TRUE (b.processor.midiFilePlayer->isLoaded());
    EXPECT_TRUE (b.processor.midiFilePlayer->isPlaying());

    b.page.handle (PageBench::press ("btn_Audition_Play", 0.0), 0.0);
    EXPECT_FALSE (b.processor.midiFilePlayer->isPlaying());

    // Discarding drops the session from the player and records afresh.
    b.page.handle (PageBench::press ("btn_Audition_Discard"), 1.0);
    EXPECT_EQ (b.currentTabName(), "MAIN");
    EXPECT_FALSE (b.processor.midiFilePlayer->isLoaded());
    EXPECT_TRUE (b.processor.sessionRecorder->isEmpty());
    EXPECT_TRUE (b.processor.sessionRecorder->recording.load());
}

TEST (SessionRecorderPage, WithTheRecorderOffDiscardThrowsAwayTheTakeItEndedAndKeepsALoadedFile)
{
    RecorderBench b;
    b.switchRecorder (true);
    b.playNotes (2);
    b.switchRecorder (false);
    b.page.recorderSwitched();
    ASSERT_TRUE (b.processor.midiFilePlayer->isLoaded()) << "the take the recorder ended";

    b.page.handle (PageBench::press ("btn_Audition_Discard"), 1.0);
    EXPECT_EQ (b.currentTabName(), "MAIN");
    EXPECT_FALSE (b.processor.midiFilePlayer->isLoaded());
    EXPECT_TRUE (b.processor.sessionRecorder->isEmpty());
    EXPECT_FALSE (b.processor.sessionRecorder->recording.load()) << "the recorder stays off";
    b.outcomes.clear();
    b.page.handle (PageBench::press ("btn_Audition_SaveMidifile"), 1.0);
    ASSERT_EQ (b.outcomes.size(), 1u);
    EXPECT_EQ (b.outcomes[0].title, "NOTHING TO SAVE");

    // A MIDI file loaded instead is not the take: it stays.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    ASSERT_TRUE (b.processor.midiFilePlayer->setSequence (file));
    b.page.handle (PageBench::press ("btn_Audition_Discard"), 1.0);
    EXPECT_TRUE (b.processor.midiFilePlayer->isLoaded());
}

TEST (SessionRecorderPage, SavingWithNothingRecordedSaysWhyAndOpensNoDialog)
{
    RecorderBench b;
    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "recorder on" : "recorder off");
        b.outcomes.clear();
        b.switchRecorder (on);
        b.page.handle (PageBench::press ("btn_Audition_SaveMidifile"), 1.0);
        EXPECT_EQ (b.fileDialogs.getOpenRequest(), nullptr);
        ASSERT_EQ (b.outcomes.size(), 1u);
        EXPECT_EQ (b.outcomes[0].title, "NOTHING TO SAVE");
        EXPECT_TRUE (b.outcomes[0].text.contains (on ? "Nothing has been recorded yet" : "SESSION RECORDER is off"))
            << b.outcomes[0].text;
    }

    // With notes recorded the command opens its dialog in the MIDI files' folder.
    b.playNotes (2);
    b.page.handle (PageBench::press ("btn_Audition_SaveMidifile"), 1.0);
    const auto* request = b.fileDialogs.getOpenRequest();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Save Midi File");
    EXPECT_EQ (request->pattern, "*.mid");
    EXPECT_TRUE (request->saving);
}
