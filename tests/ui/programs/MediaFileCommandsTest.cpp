// The MIDI map, MIDI file, WAV render and audio file commands: act steps on real files,
// the render's busy dialog and its errors in the editor.

#include "ProgramsEditorFixture.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoJuceAudioPlayer.h"
#include "support/TestOutput.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/MediaFileCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace ProgramsFixture;

namespace
{
    /** A Standard MIDI File of one note per beat for a number of beats at 120 bpm. */
    juce::File writeMidiFile (const juce::File& target, int beats)
    {
        // Each beat is one quarter note: 480 ticks per quarter (set below), note-on at beat × 480
        // and note-off 400 ticks later, pitches cycling 60 to 71 by beat % 12. For example, beat
        // 13 plays note 61 from tick 6240 to 6640. No tempo event is added, so the tempo is the
        // Standard MIDI File default.
        juce::MidiMessageSequence track;
        for (int beat = 0; beat < beats; ++beat)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + beat % 12, (juce::uint8) 100), beat * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + beat % 12), beat * 480.0 + 400.0);
        }
        // Links each note-off to its note-on before the track is copied into the file.
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        // A juce::FileOutputStream writes on after the existing content, so the old file is
        // deleted first; otherwise a longer earlier file would keep its tail after the new track.
        target.deleteFile();
        juce::FileOutputStream out (target);
        file.writeTo (out);
        return target;
    }

    // Writes silence as 16-bit stereo at 44100 Hz, deleting the old file first for the same reason
    // as writeMidiFile. For example, 0.2 seconds gives 8820 frames per channel.
    juce::File writeWav (const juce::File& target, double seconds)
    {
        target.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the new stream, and destroying it at the end of the
        // function finishes the WAV header.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (target), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, (int) (44100 * seconds));
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return target;
    }
}

// The cases show that '/', ':' and '"' are dropped and the spaces around them kept, so "Jazz /
// Blues" gives two spaces. A name of ".." or an empty name gives no file name, and the start
// location is then the folder itself.
TEST (MediaFileCommands, MapExportSuggestsALegalProgramNameAndImportChecksTheFile)
{
    EditorOnScreen s;
    auto& map = *s.processor.midiMapManager;

    struct Case { const char* programName; const char* fileName; };
    const Case cases[] {
        { "Jazz / Blues: \"Trio\"", "Jazz  Blues Trio" },
        { "PROGRAMS NOT LOADED!", "PROGRAMS NOT LOADED!" },
        { "..", "" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        const auto start = MediaFileCommands::mapExportStartLocation (s.files.getFullPathName(), c.programName);
        const juce::String expected (c.fileName);
        EXPECT_EQ (start, expected.isEmpty() ? s.files : s.files.getChildFile (expected)) << c.programName;
    }

    // The editor's dialog suggests the current program's name.
    s.bank().setProgramAttribute (s.processor.getCurrentProgram(), "Name", "Gospel: Full/Loud");
    // The dialog's start file comes from the current program's name through the same cleaning:
    // "Gospel: Full/Loud" becomes "Gospel FullLoud".
    s.editor->exportMidiMapFile();
    auto* request = s.editor->getOpenFileChooser();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Export Map File");
    EXPECT_EQ (request->pattern, "*.xml");
    EXPECT_TRUE (request->saving);
    EXPECT_EQ (request->startLocation.getFileName(), "Gospel FullLoud");
    // Closes the pending chooser without choosing, so no map is written through the editor.
    EXPECT_TRUE (s.closeFileDialog());

    const auto exported = s.files.getChildFile ("map.xml");
    EXPECT_FALSE (MediaFileCommands::exportMidiMap (map, exported).showsDialog());
    EXPECT_EQ (CommandFiles::readText (exported), map.createXml());
    // A folder as the target cannot be written, which gives the export error title.
    EXPECT_EQ (MediaFileCommands::exportMidiMap (map, s.files).title, "ERROR!");

    // A file that does not parse: the load error, the map as it was.
    const auto mapBefore = map.createXml();
    const auto broken = s.files.getChildFile ("broken.xml");
    // The text ends inside an open tag, so it does not parse as XML.
    broken.replaceWithText ("<MIDIMAP><PARAM ID=\"sld_Volume\" CC=\"7\"");
    const auto refused = MediaFileCommands::importMidiMap (map, broken);
    EXPECT_EQ (refused.dialogType, QvoDialogWindow::error);
    EXPECT_EQ (refused.title, "LOAD ERROR");
    EXPECT_EQ (refused.text, "There was an error while loading the file you've provided.");
    // The map's XML text is unchanged: a failed import replaces no entry.
    EXPECT_EQ (map.createXml(), mapBefore);

    // The exported file comes back.
    EXPECT_FALSE (MediaFileCommands::importMidiMap (map, exported).showsDialog());
    // The exported file holds the map as it was, so importing it leaves the XML text as it was
    // before the failed import.
    EXPECT_EQ (map.createXml(), mapBefore);
}

TEST (MediaFileCommands, MidiFilesLoadAndSave)
{
    EditorOnScreen s;
    auto& player = *s.processor.midiFilePlayer;
    // Eight beats give a sequence with a nonzero length, which is kept below to check that a
    // failed load changes nothing.
    const auto song = writeMidiFile (s.files.getChildFile ("song.mid"), 8);

    MediaFileCommands::loadMidiFile (player, song);
    EXPECT_TRUE (player.isLoaded());
    EXPECT_EQ (player.getFilePath(), song.getFullPathName());
    const int length = player.getLength();

    // Not a MIDI file: the previous sequence stays.
    const auto text = s.files.getChildFile ("notes.mid");
    // A .mid extension alone does not make a file load; the contents decide.
    text.replaceWithText ("not a midi file");
    MediaFileCommands::loadMidiFile (player, text);
    EXPECT_TRUE (player.isLoaded());
    EXPECT_EQ (player.getLength(), length);
    EXPECT_EQ (player.getFilePath(), song.getFullPathName());

    // Saving the recording replaces an existing, longer file.
    auto& recorder = *s.processor.sessionRecorder;
    // Records one 512-sample block holding a note-on at sample 0 and its note-off at sample 100,
    // with the recording flag set only around the call. settle lets pending messages run before
    // the take is saved.
    recorder.reset();
    juce::MidiBuffer played;
    played.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    played.addEvent (juce::MidiMessage::noteOff (1, 64), 100);
    recorder.recording = true;
    recorder.recordBlock (played, 512);
    recorder.recording = false;
    s.settle();

    const auto saved = s.files.getChildFile ("take.mid");
    // A 100000-byte file is in place, so the size check below shows that the save replaces it
    // instead of writing over its start.
    saved.replaceWithText (juce::String::repeatedString ("x", 100000));
    EXPECT_FALSE (MediaFileCommands::saveMidiFile (*s.processor.sessionTake, recorder, saved).showsDialog());
    juce::FileInputStream in (saved);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    // The recorded take is short. Staying under 1000 bytes means none of the 100000 filler bytes
    // remain.
    EXPECT_LT (saved.getSize(), 1000);

    // A failed save is told now.
    const auto failed = MediaFileCommands::saveMidiFile (*s.processor.sessionTake, recorder, s.files.getChildFile ("no/folder/take.mid"));
    // The "no/folder" folders do not exist, so the save fails and says so at once.
    EXPECT_EQ (failed.title, "ERROR!");
    EXPECT_EQ (failed.text, "There was an error while exporting the file.");
}

TEST (MediaFileCommands, AudioFilesBecomeThePlaylistAndTheNextDialogStartsThere)
{
    EditorOnScreen s;
    auto& player = *s.processor.audioPlayer;
    const auto folder = s.files.getChildFile ("songs");
    folder.createDirectory();
    // The files are given in the order b, a, c. The check below shows the playlist keeps the
    // chosen order and does not sort by name.
    const juce::Array<juce::File> chosen { writeWav (folder.getChildFile ("b.wav"), 0.2),
                                           writeWav (folder.getChildFile ("a.wav"), 0.2),
                                           writeWav (folder.getChildFile ("c.wav"), 0.2) };

    EXPECT_FALSE (MediaFileCommands::loadAudioFiles (player, chosen).showsDialog());
    ASSERT_EQ (player.playlist.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (player.playlist[i].getLocalFile(), chosen[i]);
    EXPECT_EQ (player.currentIndex, 0);
    EXPECT_TRUE (player.hasLoadedFile());
    // With a file loaded, the start location is the current file; the "/elsewhere" fallback is not
    // used.
    EXPECT_EQ (MediaFileCommands::audioStartLocation (player, "/elsewhere"), chosen[0]);

    // Nothing chosen: the playlist stays.
    MediaFileCommands::loadAudioFiles (player, {});
    EXPECT_EQ (player.playlist.size(), 3);

    // A file kind this system cannot read is refused with a reason.
    const auto m4a = folder.getChildFile ("d.m4a");
    // The file has an .m4a name but holds plain text. The refusal names the file kind.
    m4a.replaceWithText ("m4a");
    const auto refused = MediaFileCommands::loadAudioFiles (player, { m4a });
    EXPECT_EQ (refused.dialogType, QvoDialogWindow::error);
    EXPECT_TRUE (refused.text.contains ("M4A"));

    // Through the editor's dialog: several files allowed, the player's file as start.
    MediaFileCommands::loadAudioFiles (player, chosen);
    // The reload just above makes chosen[0] the current file again, which the dialog's start
    // location must show.
    s.editor->loadAudioFilesCommand();
    auto* request = s.editor->getOpenFileChooser();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Select file to play");
    EXPECT_EQ (request->pattern, "*.mp3;*.ogg;*.flac;*.m4a;*.wav;*.aif");
    EXPECT_TRUE (request->severalFiles);
    EXPECT_EQ (request->startLocation, chosen[0]);
    EXPECT_TRUE (s.closeFileDialog());
    // Closing the chooser without a choice leaves the three-file playlist.
    EXPECT_EQ (player.playlist.size(), 3);
}

TEST (WavRender, BusyDialogClosesAndTheFileIsReplaced)
{
    EditorOnScreen s;
    // Four beats last 2 seconds at 120 bpm, enough for the length check at the end: more than 1.5
    // × 44100 = 66150 samples.
    const auto song = writeMidiFile (s.files.getChildFile ("song.mid"), 4);
    MediaFileCommands::loadMidiFile (*s.processor.midiFilePlayer, song);
    ASSERT_TRUE (s.processor.midiFilePlayer->isLoaded());

    const auto target = s.files.getChildFile ("render.wav");
    // 900000 bytes of old text; a WAV reader only opens the target if all of it was replaced.
    target.replaceWithText (juce::String::repeatedString ("old", 300000));

    s.editor->renderWavFileCommand();
    ASSERT_NE (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_EQ (s.editor->getOpenFileChooser()->title, "Save WAV File");
    ASSERT_TRUE (s.chooseFile (target));
    // The busy dialog shows as soon as a file is chosen, before the render ends.
    EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::busy);
    EXPECT_EQ (s.dialog().getTitle(), "PLEASE WAIT...");
    EXPECT_EQ (s.dialog().getText(), "Please wait while the Audio Rendering process completes.");
    // Choosing the target stores its folder as the folder for the next audio dialog.
    EXPECT_EQ (s.processor.getGlobalSetting ("lastAudioFileDirectory", {}), s.files.getFullPathName());

    // The render may take a while, so the wait allows up to 60000 ms before the check below.
    MessagePump::until ([&] { return ! s.dialog().isVisible(); }, 60000);
    EXPECT_FALSE (s.dialog().isVisible()) << "the busy dialog closes when the render ends";

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
    ASSERT_NE (reader, nullptr) << "the old content was replaced by a WAV file";
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_GT (reader->lengthInSamples, 44100 * 1.5);
}

TEST (WavRender, AFailureIsShownWithItsReasonAndASecondRenderIsRefused)
{
    EditorOnScreen s;
    // 400 beats last 200 seconds at 120 bpm, so the render started directly below is still running
    // when the editor's second render is asked for.
    const auto song = writeMidiFile (s.files.getChildFile ("long.mid"), 400);
    MediaFileCommands::loadMidiFile (*s.processor.midiFilePlayer, song);

    // The render cannot write into a folder that does not exist.
    s.editor->renderWavFileCommand();
    ASSERT_TRUE (s.chooseFile (s.files.getChildFile ("missing").getChildFile ("x.wav")));
    // Waits until the busy dialog has been replaced by the render's outcome.
    MessagePump::until ([&] { return s.dialog().getType() != QvoDialogWindow::busy; });
    EXPECT_TRUE (s.dialog().isVisible());
    EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::error);
    EXPECT_EQ (s.dialog().getTitle(), "ERROR!");
    EXPECT_TRUE (s.dialog().getText().startsWith ("There was an error while exporting the file.\n"));
    EXPECT_TRUE (s.dialog().getText().contains (s.processor.getLastRenderError()));
    // The dialog text contains the processor's last render error, and that error is not empty, so
    // the reason is really shown.
    EXPECT_TRUE (s.processor.getLastRenderError().isNotEmpty());
    MessagePump::untilFadesEnd();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs", "render-error.png");
    // Dismisses the error so the next dialog can open.
    s.answerDialog (true);

    // While another render runs, the editor's render is refused with a message.
    ASSERT_TRUE (s.processor.startSessionRender (juce::URL (s.files.getChildFile ("first.wav"))));
    s.editor->renderWavFileCommand();
    ASSERT_TRUE (s.chooseFile (s.files.getChildFile ("second.wav")));
    EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::error);
    EXPECT_EQ (s.dialog().getText(), "A WAV file is being rendered already. Please wait until it has finished.");
    s.processor.abortSessionRender();
    // The render running already has stopped; no second one was started beside it.
    EXPECT_TRUE (MessagePump::until ([&] { return ! s.processor.offlineRenderActive.load(); }));
    s.settle();
    // second.wav never being created shows the refused render did not start.
    EXPECT_FALSE (s.files.getChildFile ("second.wav").exists());
}

TEST (WavRender, SaveAndRenderNeedASequence)
{
    EditorOnScreen s;
    // With the sequence unloaded, render and save open no chooser, while loading still does.
    s.processor.midiFilePlayer->unload();
    s.editor->renderWavFileCommand();
    EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr);
    s.editor->saveMidiFileCommand();
    EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr);
    s.editor->loadMidiFileCommand();
    ASSERT_NE (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_EQ (s.editor->getOpenFileChooser()->title, "Load Midi File");
    EXPECT_EQ (s.editor->getOpenFileChooser()->pattern, "*.mid");
    EXPECT_FALSE (s.editor->getOpenFileChooser()->saving);
    EXPECT_TRUE (s.closeFileDialog());
}
