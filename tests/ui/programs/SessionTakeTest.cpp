// One recorded take is what the recorder's page shows, plays, saves and renders, through
// the page's own buttons pressed with the mouse: a new take replaces the old one
// everywhere, closing the page keeps the take, a render holds the whole take wherever
// playback stood, and Play plays again once a take has ended or been rendered. The
// files the page writes are read back.

#include "ProgramsEditorFixture.h"

#include "core/ControlTable.h"
#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "support/ConsoleLines.h"
#include "support/FileSizeLimit.h"
#include "support/MovedBytes.h"
#include "support/TestOutput.h"
#include "ui/StandaloneServices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <set>
#include <thread>

using namespace ProgramsFixture;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    struct Played
    {
        int note;
        double start, length;   // seconds
        int channel = 1;        // the upper manual's
    };

    // Two takes told apart by their notes and by their time: the first is over after
    // half a second, the second sounds its last note 1.5 s after its first.
    const std::vector<Played> firstTake { { 57, 0.0, 0.25 }, { 59, 0.3, 0.25 } };
    const std::vector<Played> secondTake { { 69, 0.0, 0.25 }, { 71, 1.5, 0.25 } };

    std::set<int> notesOf (const SequenceOverview& shown)
    {
        std::set<int> notes;
        for (const auto& note : shown.notes)
            notes.insert (note.key);
        return notes;
    }

    /** The notes of a MIDI file on disk, in the order they start. */
    std::vector<int> notesIn (const juce::File& midiFile)
    {
        juce::FileInputStream in (midiFile);
        juce::MidiFile file;
        std::vector<int> notes;
        if (in.openedOk() && file.readFrom (in))
            for (int t = 0; t < file.getNumTracks(); ++t)
                for (auto* e : *file.getTrack (t))
                    if (e->message.isNoteOn())
                        notes.push_back (e->message.getNoteNumber());
        return notes;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> audio;
        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }
        return audio;
    }

    int firstSoundingSample (const juce::AudioBuffer<float>& audio)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > 0.002f)
                return i;
        return -1;
    }

    float levelAt (const juce::AudioBuffer<float>& audio, double seconds)
    {
        const int start = (int) (seconds * rate);
        const int length = (int) (0.18 * rate);
        if (start < 0 || start + length > audio.getNumSamples())
            return 0.0f;
        return audio.getRMSLevel (0, start, length);
    }

    /** How loud the rendered music is 1.5 s after it begins, against its beginning: the
        second take still sounds a note there, the first has long ended. */
    float laterNoteAgainstFirst (const juce::AudioBuffer<float>& audio)
    {
        const int onset = firstSoundingSample (audio);
        if (onset < 0)
            return 0.0f;
        const double t = onset / rate;
        const float first = levelAt (audio, t + 0.03);
        return first > 0.0f ? levelAt (audio, t + 1.53) / first : 0.0f;
    }

    /** The standalone program's shell, whose surface has RENDER WAV (before the editor
        is built). */
    struct AsStandalone
    {
        AsStandalone() { StandaloneServices::install ([] { return std::make_unique<juce::Component>(); }, [] { return 0.0; }); }
        ~AsStandalone() { StandaloneServices::clear(); }
    };

    struct TakePage : AsStandalone, EditorOnScreen
    {
        TakePage()
        {
            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
            processor.midiFilePlayer->unload();
            processor.getTakesFolder().deleteRecursively();
            // Silence between the notes, and renders that end once the music has.
            for (auto* id : { "sld_Leakage", "sld_RotaryNoises" })
                processor.getParameters()[findControlIndex (id)]->setValueNotifyingHost (0.0f);
        }

        ~TakePage()
        {
            processor.releaseResources();
            processor.getTakesFolder().deleteRecursively();
        }

        /** Presses a button of the page now shown with the mouse. */
        void press (const char* id)
        {
            auto* button = editor->getSurface()->findPanelChild (id);
            ASSERT_NE (button, nullptr) << id;
            ASSERT_TRUE (button->isShowing()) << id << " is not on the page now shown";
            click (centreOf (*button));
        }

        bool recorderOn() const { return processor.sessionRecorderOn.load(); }

        void switchRecorder (bool on)
        {
            if (recorderOn() != on)
                press ("btn_SessionRecorder");
            ASSERT_EQ (recorderOn(), on);
        }

        juce::String tab() { return editor->getSurface()->getTabs().getCurrentTabName(); }

        /** Runs the processor for the seconds, as a host would, with the notes as MIDI
            input at their times. */
        void play (double seconds, const std::vector<Played>& notes = {})
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            const int total = (int) (seconds * rate);
            for (int start = 0; start < total; start += blockSize)
            {
                juce::MidiBuffer midi;
                for (const auto& n : notes)
                {
                    const int on = (int) (n.start * rate), off = (int) ((n.start + n.length) * rate);
                    if (on >= start && on < start + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 100), on - start);
                    if (off >= start && off < start + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), off - start);
                }
                audio.clear();
                processor.processBlock (audio, midi);
            }
            settle();   // what the blocks posted (the recorder collects whenever it is read)

            // A player that started or stopped in these blocks tells the page shown through
            // a helper thread and the message loop; the next press of Play acts on the
            // button as the page shows it.
            auto* playButton = dynamic_cast<juce::Button*> (editor->getSurface()->findPanelChild ("btn_Audition_Play"));
            ASSERT_NE (playButton, nullptr);
            EXPECT_TRUE (MessagePump::until ([&] { return ! playButton->isShowing() || playButton->getToggleState() == player().isPlaying(); }))
                << "the page's Play button does not show the player's state";
        }

        void record (const std::vector<Played>& notes) { play (notes.back().start + notes.back().length + 0.2, notes); }

        std::set<int> notesOnThePage() { return notesOf (processor.voiceMonitorShown.sequence); }

        /** SAVE MIDI FILE into the file; the notes the written file holds. */
        std::vector<int> save (const juce::String& name)
        {
            const auto file = files.getChildFile (name);
            press ("btn_Audition_SaveMidifile");
            if (! chooseFile (file))
            {
                ADD_FAILURE() << "SAVE MIDI FILE opened no file dialog: " << dialog().getText();
                dialog().hideDialog();
                return {};
            }
            return notesIn (file);
        }

        /** RENDER WAV into the file, waiting for the render's end; the file's audio. */
        juce::AudioBuffer<float> render (const juce::String& name)
        {
            const auto file = files.getChildFile (name);
            press ("btn_Audition_RenderWAV");
            if (! chooseFile (file))
            {
                ADD_FAILURE() << "RENDER WAV opened no file dialog: " << dialog().getText();
                dialog().hideDialog();
                return {};
            }
            MessagePump::until ([this] { return ! dialog().isVisible(); }, 60000);
            EXPECT_FALSE (dialog().isVisible()) << "the busy dialog closes when the render ends";
            return readWav (file);
        }

        /** LOAD MIDI FILE with the file: the page plays it. */
        void load (const juce::File& file)
        {
            press ("btn_Audition_LoadMidifile");
            if (! chooseFile (file))
                ADD_FAILURE() << "LOAD MIDI FILE opened no file dialog: " << dialog().getText();
            settle();
        }

        MidiFilePlayer& player() { return *processor.midiFilePlayer; }
    };

    /** A MIDI file at 480 ticks a quarter note and 120 bpm holding the notes. */
    juce::File writeMidiFile (const juce::File& target, const std::vector<Played>& notes)
    {
        juce::MidiMessageSequence track;
        for (const auto& n : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 100), n.start * 960.0);
            track.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), (n.start + n.length) * 960.0);
        }
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        target.deleteFile();
        juce::FileOutputStream out (target);
        file.writeTo (out);
        return target;
    }

    /** A take's length in ticks, at the recorder's 480 ticks a quarter note at 120 bpm. */
    int ticksOf (const std::vector<Played>& take)
    {
        return (int) ((take.back().start + take.back().length - take.front().start) * 960.0);
    }
}

TEST (SessionTake, ANewTakeIsWhatThePageShowsPlaysSavesAndRenders)
{
    TakePage s;
    s.press ("btn_AuditionView");
    ASSERT_EQ (s.tab(), "AUDITION");
    s.switchRecorder (true);
    s.record (firstTake);
    EXPECT_EQ (s.save ("first.mid"), (std::vector<int> { 57, 59 }));
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59 })) << "the saved take shows on the page";

    // Off and on again on the page: a new take, recorded on the page.
    s.switchRecorder (false);
    s.switchRecorder (true);
    EXPECT_TRUE (s.notesOnThePage().empty()) << "the page shows no take but the new one, still empty";
    s.record (secondTake);

    s.press ("btn_Audition_Play");
    EXPECT_TRUE (s.player().isPlaying());
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));
    EXPECT_NEAR (s.player().getLength(), ticksOf (secondTake), 10) << "Play plays the new take";
    s.play (0.5);
    s.press ("btn_Audition_Play");
    EXPECT_FALSE (s.player().isPlaying());

    const auto wav = s.render ("second.wav");
    EXPECT_GT (laterNoteAgainstFirst (wav), 0.1f) << "the WAV holds the new take, with its note 1.5 s in";
    EXPECT_EQ (s.save ("second.mid"), (std::vector<int> { 69, 71 }));
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));

    MessagePump::untilFadesEnd();   // the busy dialog's fade-out has ended: the picture shows the page
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs", "recorder-page-second-take.png");
}

TEST (SessionTake, ClosingThePageKeepsTheTakeAndRecordingGoesOnWithIt)
{
    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.press ("btn_Audition_close");
    ASSERT_EQ (s.tab(), "MAIN");

    s.record (firstTake);
    s.press ("btn_AuditionView");
    ASSERT_EQ (s.tab(), "AUDITION");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59 }));

    // Closed and opened again: the same take.
    s.press ("btn_Audition_close");
    EXPECT_EQ (s.tab(), "MAIN");
    EXPECT_TRUE (s.processor.sessionRecorder->recording.load()) << "the recorder is on: it records again";
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59 })) << "the page kept the take";
    EXPECT_EQ (s.save ("kept.mid"), (std::vector<int> { 57, 59 }));

    // What is played after the page closed joins the take, after what came before.
    s.press ("btn_Audition_close");
    s.record ({ { 62, 0.1, 0.2 } });
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59, 62 }));
    EXPECT_EQ (s.save ("grown.mid"), (std::vector<int> { 57, 59, 62 }));
}

TEST (SessionTake, ARenderHoldsTheWholeTakeAndPlayStartsAgainAfterTheEnd)
{
    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.press ("btn_Audition_close");
    s.record (secondTake);
    s.press ("btn_AuditionView");   // the take plays
    ASSERT_TRUE (s.player().isPlaying());

    // Stopped at about three quarters of the take.
    s.play (1.3);
    s.press ("btn_Audition_Play");
    ASSERT_FALSE (s.player().isPlaying());
    ASSERT_GT (s.player().getPositionFraction(), 0.6f);

    const auto wav = s.render ("whole.wav");
    ASSERT_GT (wav.getNumSamples(), 0);
    EXPECT_GE (firstSoundingSample (wav), 0);
    EXPECT_LT (firstSoundingSample (wav), (int) (0.05 * rate)) << "the WAV begins with the take's first note";
    EXPECT_GT (laterNoteAgainstFirst (wav), 0.1f) << "and holds its second, 1.5 s later";

    // After the render, and after the take has played to its end: Play plays it again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "after the render" : "after the end");
        ASSERT_FALSE (s.player().isPlaying());
        ASSERT_GE (s.player().getCurrentTick(), s.player().getLength()) << "the player stands at the end";
        s.press ("btn_Audition_Play");
        s.play (0.5);
        EXPECT_TRUE (s.player().isPlaying());
        EXPECT_GT (s.player().getCurrentTick(), 0);
        EXPECT_LT (s.player().getCurrentTick(), s.player().getLength() / 2);
        s.play (2.0);   // to the end
    }
}

TEST (SessionTake, SwitchingTheRecorderOffEndsTheTakeAndKeepsIt)
{
    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.record (secondTake);
    s.switchRecorder (false);

    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 })) << "the roll shows the take";
    s.press ("btn_Audition_Play");
    EXPECT_TRUE (s.player().isPlaying()) << "Play plays it";
    EXPECT_NEAR (s.player().getLength(), ticksOf (secondTake), 10);
    s.play (0.5);
    s.press ("btn_Audition_Play");
    EXPECT_EQ (s.save ("ended.mid"), (std::vector<int> { 69, 71 }));
    EXPECT_GT (laterNoteAgainstFirst (s.render ("ended.wav")), 0.1f);

    // Closed and opened again from the main page, the take is still there, and stays put.
    s.press ("btn_Audition_close");
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));
    EXPECT_FALSE (s.player().isPlaying());
    EXPECT_FALSE (s.processor.sessionRecorder->recording.load());
}

TEST (SessionTake, AHostPreparingAgainLeavesSaveAndRenderOnTheSameTake)
{
    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.record (secondTake);
    s.press ("btn_Audition_Play");
    s.play (0.3);
    s.press ("btn_Audition_Play");

    // The host prepares again: the take stays the page's, and both commands use it.
    s.processor.releaseResources();
    s.processor.prepareToPlay (rate, blockSize);
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));
    EXPECT_EQ (s.save ("kept.mid"), (std::vector<int> { 69, 71 }));
    EXPECT_GT (laterNoteAgainstFirst (s.render ("kept.wav")), 0.1f);

    // What is recorded next goes on in the same take, after it.
    s.press ("btn_Audition_close");
    s.record (firstTake);
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.save ("grown.mid"), (std::vector<int> { 69, 71, 57, 59 }));
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59, 69, 71 }));
}

TEST (SessionTake, AHostPreparingAgainWhileRecordingKeepsOneTake)
{
    // Notes played with the recorder on, never auditioned; then the host prepares again
    // on a thread of its own (as a change of device, rate or buffer size in the
    // standalone program does), and the musician plays on. One take holds it all, in the
    // order it was played, and nothing goes into the takes folder.
    struct Case
    {
        const char* name;
        bool release;
        double rate;
        int block;
        bool pageClosedWhilePlaying;
    };
    const Case cases[] {
        { "the same settings, played with the page closed", true, rate, blockSize, true },
        { "the same settings, played on the page", true, rate, blockSize, false },
        { "another block size", true, rate, 2 * blockSize, true },
        { "another rate", true, 48000.0, blockSize, true },
        { "prepared without a release", false, rate, blockSize / 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakePage s;
        s.press ("btn_AuditionView");
        s.switchRecorder (true);
        if (c.pageClosedWhilePlaying)
            s.press ("btn_Audition_close");
        s.record (secondTake);

        std::thread host ([&]
        {
            if (c.release)
                s.processor.releaseResources();
            s.processor.prepareToPlay (c.rate, c.block);
        });
        host.join();
        EXPECT_TRUE (s.processor.sessionRecorder->recording.load()) << "the recorder is on: it records on";
        s.record (firstTake);

        // Opening the page plays the take; on the page, Play does.
        if (c.pageClosedWhilePlaying)
            s.press ("btn_AuditionView");
        else
            s.press ("btn_Audition_Play");
        ASSERT_EQ (s.tab(), "AUDITION");
        EXPECT_TRUE (s.player().isPlaying()) << "the take plays";
        EXPECT_GT (s.player().getLength(), ticksOf (secondTake) + ticksOf (firstTake)) << "both parts, one after the other";
        s.press ("btn_Audition_Play");
        EXPECT_FALSE (s.player().isPlaying());

        EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59, 69, 71 })) << "the roll shows it all";
        EXPECT_EQ (s.save ("kept.mid"), (std::vector<int> { 69, 71, 57, 59 })) << "SAVE writes it all";
        EXPECT_TRUE (s.processor.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid").isEmpty())
            << "nothing was replaced";
    }
}

TEST (SessionTake, ATakeReplacedBeforeItWasSavedGoesIntoTheTakesFolder)
{
    // A second take, a file loaded in the take's place: the take not saved is written
    // into the takes folder first, whole, and the window and the console say where. A
    // saved take is not.
    struct Case
    {
        const char* name;
        std::function<void (TakePage&)> replace;
        std::vector<int> keptAside;
    };
    const Case cases[] {
        { "a second take", [] (TakePage& s)
          {
              s.switchRecorder (false);
              s.switchRecorder (true);
              s.record (firstTake);
          }, { 69, 71 } },
        { "a loaded file", [] (TakePage& s)
          {
              s.load (writeMidiFile (s.files.getChildFile ("other.mid"), firstTake));
          }, { 69, 71 } },
        { "a second take after a save", [] (TakePage& s)
          {
              s.save ("saved.mid");
              s.switchRecorder (false);
              s.switchRecorder (true);
              s.record (firstTake);
          }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakePage s;
        ConsoleLines console;
        s.press ("btn_AuditionView");
        s.switchRecorder (true);
        s.press ("btn_Audition_close");
        s.record (secondTake);
        s.press ("btn_AuditionView");
        c.replace (s);
        s.settle();

        const auto kept = s.processor.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
        ASSERT_EQ (kept.size(), c.keptAside.empty() ? 0 : 1);
        if (c.keptAside.empty())
            continue;
        EXPECT_EQ (notesIn (kept.getFirst()), c.keptAside);
        EXPECT_TRUE (console.text().contains (kept.getFirst().getFullPathName())) << console.text();
        EXPECT_TRUE (MessagePump::until ([&] { return s.dialog().isVisible(); })) << "told in the window";
        EXPECT_TRUE (s.dialog().getText().contains (kept.getFirst().getFullPathName())) << s.dialog().getText();
    }
}

namespace
{
    /** Whether the window comes to tell that the take could not be written, in a
        message with these words; the dialog is closed again. Other files a command
        writes on a full disk (the settings) may be told first: those are closed. */
    bool toldInTheWindow (TakePage& s, const juce::String& words)
    {
        const bool told = MessagePump::until ([&]
        {
            const bool shown = s.dialog().isVisible();
            if (shown && s.dialog().getText().contains (words))
                return true;
            if (shown)
                s.dialog().hideDialog();
            return false;
        });
        EXPECT_TRUE (s.dialog().getText().contains ("could not be written")) << s.dialog().getText();
        s.dialog().hideDialog();
        s.settle();
        if (s.dialog().isVisible())
            s.dialog().hideDialog();
        return told;
    }
}

TEST (SessionTake, ANewTakeThatWouldLoseTheTakeBeforeLetsItGoOnInstead)
{
    // On a disk with no room, the recorder switched on again cannot set the take before
    // aside: it stays on the page and recording goes on with it, the window says so; with
    // room again, the next new take sets all of it aside.
    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.press ("btn_Audition_close");
    s.record (secondTake);
    s.press ("btn_AuditionView");
    s.switchRecorder (false);
    ASSERT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));

    {
        ScopedFileSizeLimit full (0);
        ASSERT_TRUE (full.isApplied());
        s.switchRecorder (true);
    }
    EXPECT_TRUE (toldInTheWindow (s, "no new take began"));
    EXPECT_TRUE (s.processor.sessionRecorder->recording.load()) << "the recorder records";
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 })) << "the take stays on the page";

    s.press ("btn_Audition_close");
    s.record (firstTake);
    s.press ("btn_AuditionView");
    s.switchRecorder (false);
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59, 69, 71 })) << "one take, the playing on its end";
    s.switchRecorder (true);
    const auto kept = s.processor.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (notesIn (kept.getFirst()), (std::vector<int> { 69, 71, 57, 59 }));
}

TEST (SessionTake, ATakeTheTakesFolderCannotHoldKeepsItsPlaceAgainstALoadedFile)
{
    // On a disk with no room, LOAD MIDI FILE would put a file in the place of a take that
    // is nowhere else: the file is not loaded, the window says why, and the take stays
    // on the page, still the recorder's. With room again, the load sets it aside.
    TakePage s;
    const auto other = writeMidiFile (s.files.getChildFile ("other.mid"), firstTake);
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.press ("btn_Audition_close");
    s.record (secondTake);
    s.press ("btn_AuditionView");
    ASSERT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 }));

    {
        ScopedFileSizeLimit full (0);
        ASSERT_TRUE (full.isApplied());
        s.load (other);
    }
    EXPECT_TRUE (toldInTheWindow (s, "the MIDI file was not loaded"));

    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 })) << "the take keeps its place";
    EXPECT_TRUE (s.processor.sessionTake->playerHoldsTake());
    MidiSessionRecorder::Take unwritten;
    EXPECT_TRUE (s.processor.sessionRecorder->copyUnwrittenTake (unwritten)) << "not counted written";
    EXPECT_TRUE (s.processor.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid").isEmpty());

    s.load (other);
    const auto kept = s.processor.getTakesFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (notesIn (kept.getFirst()), (std::vector<int> { 69, 71 }));
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 57, 59 })) << "the file took the take's place";
}

TEST (SessionTake, ATakeRecordedAfterALoadedFileTakesItsPlace)
{
    // A file whose second note sounds 1.5 s after its first, and a take of three notes
    // over within a second: a render tells them apart.
    const std::vector<Played> song { { 48, 0.0, 0.25 }, { 52, 1.5, 0.25 } };
    const std::vector<Played> chord { { 60, 0.0, 0.2 }, { 64, 0.3, 0.2 }, { 67, 0.6, 0.2 } };
    const std::set<int> take { 60, 64, 67 };

    TakePage s;
    const auto file = writeMidiFile (s.files.getChildFile ("song.mid"), song);
    s.press ("btn_AuditionView");
    s.load (file);
    ASSERT_TRUE (s.player().isPlaying()) << "the loaded file plays";
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 48, 52 }));
    s.play (2.2);   // to its end
    ASSERT_FALSE (s.player().isPlaying());

    s.switchRecorder (true);
    s.record (chord);
    s.switchRecorder (false);

    EXPECT_EQ (s.notesOnThePage(), take) << "the roll shows the take";
    s.press ("btn_Audition_close");
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), take) << "also once the page was closed and opened again";

    s.press ("btn_Audition_Play");
    EXPECT_TRUE (s.player().isPlaying());
    EXPECT_NEAR (s.player().getLength(), ticksOf (chord), 10) << "Play plays the take";
    s.press ("btn_Audition_Play");

    EXPECT_EQ (s.save ("take.mid"), (std::vector<int> { 60, 64, 67 })) << "SAVE writes it";
    EXPECT_LT (laterNoteAgainstFirst (s.render ("take.wav")), 0.05f) << "RENDER WAV renders the take, not the file";
    EXPECT_EQ (s.notesOnThePage(), take);

    // The file loaded once more takes the take's place, and keeps it while nothing new
    // is recorded.
    s.load (file);
    s.play (2.2);
    s.press ("btn_Audition_close");
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 48, 52 }));
    s.press ("btn_Audition_Play");
    EXPECT_NEAR (s.player().getLength(), ticksOf (song), 10) << "Play plays the file";
    s.press ("btn_Audition_Play");
    EXPECT_GT (laterNoteAgainstFirst (s.render ("song.wav")), 0.1f) << "RENDER WAV renders the file";
}

TEST (SessionTake, ATakeNotSavedComesBackOnThePageWithTheState)
{
    // Recorded and never saved, then the program quits (its state is kept) and starts
    // again (the state is restored before anything else): the take is the page's.
    juce::MemoryBlock state;
    {
        TakePage s;
        s.press ("btn_AuditionView");
        s.switchRecorder (true);
        s.record (secondTake);
        s.switchRecorder (false);
        s.processor.getStateInformation (state);
    }

    TakePage s;
    s.processor.setStateInformation (state.getData(), (int) state.getSize());
    s.press ("btn_AuditionView");
    EXPECT_EQ (s.notesOnThePage(), (std::set<int> { 69, 71 })) << "the roll shows the take";
    s.press ("btn_Audition_Play");
    EXPECT_TRUE (s.player().isPlaying());
    EXPECT_NEAR (s.player().getLength(), ticksOf (secondTake), 10) << "Play plays it";
    s.press ("btn_Audition_Play");
    EXPECT_GT (laterNoteAgainstFirst (s.render ("restored.wav")), 0.1f) << "RENDER WAV renders it";
    EXPECT_EQ (s.save ("restored.mid"), (std::vector<int> { 69, 71 })) << "SAVE writes it";
}

TEST (SessionTake, ARenderedTakeKeepsTheDistancesItWasPlayedWith)
{
    // One key struck three times, seconds apart, silent long before each stroke: the
    // strokes' onsets in the WAV lie as far apart as they were played, to the
    // millisecond.
    const std::vector<Played> take { { 60, 0.1, 0.25 }, { 60, 3.1, 0.25 }, { 60, 6.15, 0.25 } };
    TakePage s;
    // A key that sounds the same at every stroke: no rotor turning its level, no
    // vibrato, no random click or percussion.
    for (auto* id : { "btn_RotaryOnOff", "btn_TabVibratoUpper", "btn_TabPercussion", "sld_KeyClick" })
        s.processor.getParameters()[findControlIndex (id)]->setValueNotifyingHost (0.0f);
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.record (take);
    const auto wav = s.render ("distances.wav");
    ASSERT_GT (wav.getNumSamples(), (int) (6.2 * rate));

    // Where the level over one period of the key's lowest wheel (its 16' at 130.8 Hz,
    // over which every wheel of the key turns whole periods, so that no wheel's phase at
    // the stroke moves it) first passes a level far above the previous stroke's tail.
    const int window = (int) std::lround (rate / 130.81);
    auto onsetFrom = [&] (int from)
    {
        double sum = 0.0;
        for (int k = std::max (0, from); k < wav.getNumSamples(); ++k)
        {
            const double x = wav.getSample (0, k);
            sum += x * x;
            if (k - window >= std::max (0, from))
            {
                const double old = wav.getSample (0, k - window);
                sum -= old * old;
            }
            if (std::sqrt (std::max (0.0, sum) / window) > 0.01)
                return k;
        }
        return -1;
    };

    const int first = onsetFrom (0);
    ASSERT_GE (first, 0);
    for (size_t i = 1; i < take.size(); ++i)
    {
        const double played = take[i].start - take[0].start;
        const int onset = onsetFrom (first + (int) ((played - 0.5) * rate));
        ASSERT_GE (onset, 0) << "stroke " << i;
        EXPECT_NEAR ((onset - first) / rate, played, 0.001) << "stroke " << i;
    }
}

TEST (SessionTake, SavedTimesAreTheTicksNearestToWhereTheStrokesFell)
{
    // At 44.1 kHz and the recorder's 120 bpm a tick lasts 45.9375 samples. The first
    // stroke falls on a tick; the others fall inside ticks, and each is saved at the
    // tick nearest to where it fell, less than half a tick from it (one cut to the tick
    // before it would come out up to 1.04 ms early).
    struct Stroke { int sample; int note; int tick; };   // tick: counted from the first stroke
    const Stroke strokes[] {
        { 4410, 60, 0 },        // tick 96 exactly
        { 96329, 62, 2001 },    // 0.98 of the way into tick 2096
        { 142253, 64, 3001 },   // 0.59 into tick 3096
        { 188181, 65, 4000 },   // 0.46 into tick 4096
    };
    std::vector<Played> take;
    for (const auto& stroke : strokes)
        take.push_back ({ stroke.note, (stroke.sample + 0.5) / rate, 0.2 });

    TakePage s;
    s.press ("btn_AuditionView");
    s.switchRecorder (true);
    s.record (take);
    const auto file = s.files.getChildFile ("strokes.mid");
    s.press ("btn_Audition_SaveMidifile");
    ASSERT_TRUE (s.chooseFile (file)) << s.dialog().getText();

    juce::FileInputStream in (file);
    juce::MidiFile saved;
    ASSERT_TRUE (in.openedOk() && saved.readFrom (in));
    std::vector<std::pair<int, double>> noteOns;
    for (int t = 0; t < saved.getNumTracks(); ++t)
        for (auto* e : *saved.getTrack (t))
            if (e->message.isNoteOn())
                noteOns.push_back ({ e->message.getNoteNumber(), e->message.getTimeStamp() });

    ASSERT_EQ (noteOns.size(), std::size (strokes));
    for (size_t i = 0; i < noteOns.size(); ++i)
    {
        SCOPED_TRACE (strokes[i].note);
        EXPECT_EQ (noteOns[i].first, strokes[i].note);
        EXPECT_EQ (noteOns[i].second, strokes[i].tick);
        const double fell = (strokes[i].sample - strokes[0].sample) / 45.9375;
        EXPECT_LT (std::abs (noteOns[i].second - fell), 0.5);
    }
}

TEST (SessionTake, ATakeOfOneKeyStruckAgainAndAgainFromAStateIsShownAndSavedInWorkThatGrowsWithIt)
{
    // One key struck 50,000 times a tick apart and never let go (a sustain pedal stuck,
    // or a crafted state), brought back by the state. Pairing such a take the framework's
    // way puts a note-off before every stroke but the first by shifting the rest of the
    // take along: work that grows with the square of the take, a freeze of the message
    // thread of a minute or more for the largest take a state holds. The work is counted
    // in the bytes shifted on this thread while the state is restored, the page shows the
    // take and SAVE writes it.
    constexpr int strokes = 50000;
    juce::MidiMessageSequence struck;
    struck.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    struck.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (int i = 0; i < strokes; ++i)
        struck.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 240.0 + i);

    TakePage s;
    s.processor.sessionRecorder->replaceTake (&struck);
    juce::MemoryBlock state;
    s.processor.getStateInformation (state);
    s.processor.sessionRecorder->discard();   // the take comes back from the state alone
    ASSERT_TRUE (s.processor.sessionRecorder->isEmpty());

    const auto file = s.files.getChildFile ("struck.mid");
    std::uint64_t moved = 0;
    {
        MovedBytes::Count count;
        s.processor.setStateInformation (state.getData(), (int) state.getSize());
        s.press ("btn_AuditionView");
        s.press ("btn_Audition_SaveMidifile");
        ASSERT_TRUE (s.chooseFile (file)) << s.dialog().getText();
        moved = count.bytes();
    }

    // Shown: every stroke a note that ends where the next begins; the last one held.
    const auto& shown = s.processor.voiceMonitorShown.sequence;
    ASSERT_EQ (shown.notes.size(), (size_t) strokes);
    for (const int n : { 0, 1, strokes / 2, strokes - 2 })
    {
        EXPECT_EQ (shown.notes[(size_t) n].start, (double) n);
        EXPECT_TRUE (shown.notes[(size_t) n].hasEnd);
        EXPECT_EQ (shown.notes[(size_t) n].end, (double) (n + 1));
    }
    EXPECT_FALSE (shown.notes.back().hasEnd);

    // Saved: every stroke, with a note-off at each stroke that meets the key down.
    juce::FileInputStream in (file);
    juce::MidiFile saved;
    ASSERT_TRUE (in.openedOk() && saved.readFrom (in, false));
    ASSERT_EQ (saved.getNumTracks(), 1);
    int noteOns = 0, noteOffs = 0;
    for (const auto* e : *saved.getTrack (0))
    {
        noteOns += e->message.isNoteOn() ? 1 : 0;
        noteOffs += e->message.isNoteOff() ? 1 : 0;
    }
    EXPECT_EQ (noteOns, strokes);
    EXPECT_EQ (noteOffs, strokes) << "and the last one let go at the take's end";

    // Some tens of bytes an event at the most (the take's own copies, the state's text, a
    // file dialog); the pairing that shifts the take moves some 10^10.
    EXPECT_LE (moved, (std::uint64_t) strokes * 64) << "bytes shifted for a take of " << strokes << " events";
}
