// The session recorder page as a musician uses it: the recorder switched on before the
// page is opened or on the page itself, notes played through the processor, then SAVE
// MIDI FILE and RENDER WAV; and what the buttons say when there is nothing to use.

#include "ProgramsEditorFixture.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "support/TestOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace ProgramsFixture;

namespace
{
    /** Plays a short phrase into the processor, block by block, as a MIDI input would. */
    void playPhrase (PluginProjectAudioProcessor& processor)
    {
        juce::AudioBuffer<float> audio (2, 512);
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            if (block % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block / 10, (juce::uint8) 100), 10);
            if (block % 10 == 6)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block / 10), 10);
            audio.clear();
            processor.processBlock (audio, midi);
        }
    }

    int notesIn (const juce::File& midiFile)
    {
        juce::FileInputStream in (midiFile);
        juce::MidiFile file;
        if (! in.openedOk() || ! file.readFrom (in))
            return -1;
        int notes = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto* e : *file.getTrack (t))
                notes += e->message.isNoteOn() ? 1 : 0;
        return notes;
    }

    void press (EditorOnScreen& s, const char* id, double value = 1.0)
    {
        s.editor->handleControlEvent ({}, id, value);
        // The recorder's switch shows where it was put, as after a click on it.
        if (juce::String (id) == "btn_SessionRecorder")
            s.editor->getSurface()->setControlValue (id, value);
        s.settle();
    }

    /** Saves and renders the page's session through the two buttons. */
    void saveAndRender (EditorOnScreen& s, const juce::String& name)
    {
        press (s, "btn_Audition_SaveMidifile");
        ASSERT_NE (s.editor->getOpenFileChooser(), nullptr) << "SAVE MIDI FILE opens its dialog";
        const auto take = s.files.getChildFile (name + ".mid");
        ASSERT_TRUE (s.chooseFile (take));
        EXPECT_EQ (notesIn (take), 4) << name;

        press (s, "btn_Audition_RenderWAV");
        ASSERT_NE (s.editor->getOpenFileChooser(), nullptr) << "RENDER WAV opens its dialog";
        const auto wav = s.files.getChildFile (name + ".wav");
        ASSERT_TRUE (s.chooseFile (wav));
        MessagePump::until ([&] { return ! s.dialog().isVisible(); }, 60000);
        EXPECT_FALSE (s.dialog().isVisible()) << "the busy dialog closes when the render ends";
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_GT (reader->lengthInSamples, 0);
    }

    struct RecorderPage : EditorOnScreen
    {
        RecorderPage()
        {
            processor.prepareToPlay (44100.0, 512);
            processor.midiFilePlayer->unload();
        }
        ~RecorderPage() { processor.releaseResources(); }
    };
}

TEST (SessionRecorderPage, RecorderSwitchedOnBeforeThePageOpens)
{
    RecorderPage s;
    press (s, "btn_SessionRecorder", 1.0);
    playPhrase (s.processor);
    press (s, "btn_AuditionView");
    s.processor.midiFilePlayer->setPlaying (false);
    saveAndRender (s, "before");
}

TEST (SessionRecorderPage, RecorderSwitchedOnOnThePageItself)
{
    RecorderPage s;
    press (s, "btn_AuditionView");
    EXPECT_FALSE (s.processor.midiFilePlayer->isLoaded());
    press (s, "btn_SessionRecorder", 1.0);
    playPhrase (s.processor);
    saveAndRender (s, "onpage");
    MessagePump::untilFadesEnd();   // the busy dialog's fade-out has ended: the picture shows the page
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs", "recorder-page-after-render.png");
}

TEST (SessionRecorderPage, WithNothingToUseTheButtonsSayWhy)
{
    RecorderPage s;
    press (s, "btn_AuditionView");

    struct Case { double recorder; const char* button; const char* says; };
    const Case cases[] = {
        { 0.0, "btn_Audition_SaveMidifile", "SESSION RECORDER is off" },
        { 0.0, "btn_Audition_RenderWAV", "SESSION RECORDER is off" },
        { 1.0, "btn_Audition_SaveMidifile", "Nothing has been recorded yet" },
        { 1.0, "btn_Audition_RenderWAV", "Nothing has been recorded yet" },
    };
    for (const auto& c : cases)
    {
        s.dialog().hideDialog();
        press (s, "btn_SessionRecorder", c.recorder);
        press (s, c.button);
        EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr) << c.button;
        EXPECT_TRUE (s.dialog().isVisible()) << c.button;
        EXPECT_EQ (s.dialog().getTitle(), "NOTHING TO SAVE");
        EXPECT_TRUE (s.dialog().getText().contains (c.says)) << s.dialog().getText();
    }

    // A loaded MIDI file renders, but there is no session to save.
    s.dialog().hideDialog();
    press (s, "btn_SessionRecorder", 0.0);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 400.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    s.processor.midiFilePlayer->setSequence (file);
    press (s, "btn_Audition_SaveMidifile");
    EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_TRUE (s.dialog().getText().contains ("SAVE MIDI FILE saves your recorded session"));
    s.dialog().hideDialog();
    press (s, "btn_Audition_RenderWAV");
    EXPECT_NE (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_TRUE (s.closeFileDialog());
}
