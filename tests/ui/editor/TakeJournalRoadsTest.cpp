// The take's journal through the roads a musician takes with the editor: a visit of the
// recorder page (its audition pauses recording, CLOSE resumes it), a recorder remembered
// on that a host prepares late, and the "ABOUT YOUR FILES" message with more lines than
// it shows at once. The journal is read from the disk as the next start would read it;
// nothing here reads the take itself, which would empty the recorder's ring on its own.

#include "tests/ui/editor/EditorTestSupport.h"

#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/TakeJournal.h"
#include "ui/editor/WindowSizes.h"
#include "widgets/QvoDialogWindow.h"

using namespace EditorTest;

namespace
{
juce::File takesFolder() { return juce::File (SettingsLocation::settingsFolderPath()).getChildFile ("Takes"); }

/** The note-ons the journals of the takes folder hold. */
int journalledNotes()
{
    int notes = 0;
    for (const auto& file : takesFolder().findChildFiles (juce::File::findFiles, false, "*.journal"))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        if (const auto take = TakeJournal::read (bytes))
            for (const auto* e : *take)
                notes += e->message.isNoteOn() ? 1 : 0;
    }
    return notes;
}

/** `count` keys struck and let go, in one block. */
void play (PluginProjectAudioProcessor& p, int count)
{
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        const int key = 36 + i % 61;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), (i * 7) % 256);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 256 + (i * 7) % 256);
    }
    p.processBlock (audio, midi);
}

void writePicture (juce::Component& c, const char* name)
{
    const auto picture = c.createComponentSnapshot (c.getLocalBounds());
    juce::PNGImageFormat png;
    const auto file = outputFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (picture, out));
}

juce::String notRecordingNote (PluginProjectAudioProcessorEditor& editor)
{
    auto* label = editor.getSurface()->getLabel ("lbl_Audition_NotRecording");
    return label != nullptr ? label->getText() : juce::String ("(no label)");
}
} // namespace

TEST (TakeJournalRoads, AfterAVisitOfTheRecorderPageEverythingPlayedIsJournaled)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    p.prepareToPlay (44100.0, 512);
    p.sessionRecorderOn = true;
    p.setSessionRecorderEnabled (true);
    auto& editor = fresh.openEditor();

    play (p, 3);
    ASSERT_TRUE (MessagePump::until ([] { return journalledNotes() == 3; }));

    // The page: its audition plays the take and pauses recording, and says so.
    editor.handleControlEvent ({}, "btn_AuditionView", 1.0);
    ASSERT_TRUE (MessagePump::until ([&] { return notRecordingNote (editor).isNotEmpty(); }));
    EXPECT_EQ (notRecordingNote (editor), "PLAYING IS NOT RECORDED WHILE THIS PAGE IS OPEN");
    for (const auto step : { WindowSizes::firstStep, WindowSizes::lastStep })
    {
        editor.setGuiScale (step);
        MessagePump::drain (2);
        writePicture (editor, step == WindowSizes::firstStep ? "recorder-page-not-recording-smallest.png"
                                                                 : "recorder-page-not-recording-largest.png");
    }
    play (p, 2);   // while the page auditions: not in the take
    editor.handleControlEvent ({}, "btn_Audition_close", 1.0);
    EXPECT_EQ (notRecordingNote (editor), "");

    // Played on after CLOSE, in floods of more than the recorder's ring holds together:
    // each reaches the journal.
    int expected = 3;
    for (int flood = 0; flood < 6; ++flood)
    {
        for (int block = 0; block < 4; ++block)
            play (p, 1000);
        expected += 4000;
        ASSERT_TRUE (MessagePump::until ([&] { return journalledNotes() == expected; }))
            << "flood " << flood << ": " << journalledNotes() << " of " << expected << " journaled";
    }
    EXPECT_EQ (p.sessionRecorder->getDroppedEventCount(), 0u);
    p.releaseResources();
}

TEST (TakeJournalRoads, ARecorderRememberedOnIsJournaledWhenTheHostPreparesLate)
{
    FreshProcessor fresh;
    fresh.processor->setGlobalSetting ("SessionRecorder", "1");
    fresh.processor.reset();

    // A project being loaded: the host makes the organ, and prepares it only later, once
    // the recorder has gone to sleep for want of anything to record.
    fresh.processor = std::make_unique<PluginProjectAudioProcessor>();
    auto& p = *fresh.processor;
    ASSERT_TRUE (p.sessionRecorderOn.load());
    ASSERT_TRUE (MessagePump::until ([&] { return ! p.sessionRecorder->isCollecting(); }));

    p.prepareToPlay (48000.0, 256);
    play (p, 4);
    EXPECT_TRUE (MessagePump::until ([] { return journalledNotes() == 4; })) << journalledNotes() << " of 4 journaled";

    // Prepared again, as a host does at a new rate: the journal goes on.
    p.releaseResources();
    p.prepareToPlay (44100.0, 512);
    play (p, 2);
    EXPECT_TRUE (MessagePump::until ([] { return journalledNotes() == 6; })) << journalledNotes() << " of 6 journaled";
    p.releaseResources();
}

TEST (TakeJournalRoads, TheMessageAboutYourFilesShowsEveryLineAndAFileNameAddsNone)
{
    FreshProcessor fresh;
    auto& p = *fresh.processor;
    p.takeRecoveryReports();
    juce::StringArray sent;
    for (int i = 1; i <= 24; ++i)
        sent.add ("The take that was not saved was kept in /home/organist/.config/Velstrand/ZW6-II/Takes/Take " + juce::String (i) + ".mid.");
    sent.set (5, "The take that was not saved was kept in /tmp/a name\nwith a line break\rand more.mid.");
    for (const auto& line : sent)
        p.addRecoveryReport (line);

    auto& editor = fresh.openEditor();
    EditorOnScreen onScreen (editor);
    auto& dialog = editor.getDialog();
    ASSERT_TRUE (MessagePump::until ([&] { return dialog.isVisible(); }));

    const auto shown = juce::StringArray::fromLines (dialog.getText());
    ASSERT_EQ (shown.size(), sent.size()) << "one line for each report";
    EXPECT_TRUE (shown[5].startsWith ("The take that was not saved was kept in /tmp/a name")) << shown[5];
    EXPECT_TRUE (shown[5].endsWith ("and more.mid.")) << shown[5];
    EXPECT_EQ (shown[23], sent[23]);

    // Longer than the dialog: the text scrolls, and all of it is there.
    ASSERT_TRUE (dialog.isTextScrolling());
    auto& view = dialog.getTextView();
    EXPECT_EQ (view.getText(), dialog.getText());
    EXPECT_GT (view.getTextHeight(), view.getHeight()) << "more than it shows at once";
    view.moveCaretToEnd();
    writePicture (dialog, "about-your-files-many-lines.png");

    // A short message is drawn as before, without a scrolling view.
    dialog.showDialog (QvoDialogWindow::message, "ABOUT YOUR FILES", sent[0], nullptr);
    EXPECT_FALSE (dialog.isTextScrolling());
    dialog.hideDialog();
}
