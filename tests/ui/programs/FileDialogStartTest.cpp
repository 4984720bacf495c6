// Where the file dialogs start and what a typed name becomes: a remembered folder that is
// gone starts in the home folder with no name suggested, a name typed without an
// extension gets the command's, and what an export writes the matching import lists.

#include "ProgramsEditorFixture.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/scripts/QvoMidiJSProcessor.h"
#include "miditools/scripts/ScriptEditorComponent.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "ui/ProgramsPage.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandFiles.h"

using namespace ProgramsFixture;

namespace
{
    // The user's home folder, which is where the dialogs must fall back when a remembered folder
    // is missing.
    juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    /** Puts one note into the session recorder, as if played with the recorder on. */
    void recordANote (PluginProjectAudioProcessor& processor)
    {
        // Sets both the processor's flag and the recorder's enabled state, then hands one block
        // directly to the recorder: a note-on at sample 0 and a note-off at sample 200 of a
        // 512-sample block.
        processor.sessionRecorderOn = true;
        processor.setSessionRecorderEnabled (true);
        juce::MidiBuffer played;
        played.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        played.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
        processor.sessionRecorder->recordBlock (played, 512);
    }
}

// Checks the ChooserLocations helpers on their own, without the editor, comparing paths only.
TEST (FileDialogStart, PatternExtensionsAndStartFolders)
{
    struct Case { const char* pattern; const char* typed; const char* written; };
    // "*.mid;*.midi" takes the first pattern, so "take" becomes "take.mid"; "v1.2" already has the
    // extension ".2" and is kept as typed; an empty pattern or "*" adds nothing.
    const Case cases[] = {
        { "*.xml", "mine", "mine.xml" },
        { "*.xml", "mine.xml", "mine.xml" },
        { "*.ZW6Program", "old", "old.ZW6Program" },
        { "*.mid;*.midi", "take", "take.mid" },
        { "*.xml", "v1.2", "v1.2" },                 // a name with an extension keeps it
        { "", "manual", "manual" },                   // no pattern: nothing to add
        { "*", "anything", "anything" },
    };
    // This folder need not exist, since only the resulting paths are compared.
    const auto folder = home().getChildFile ("files");
    for (const auto& c : cases)
        EXPECT_EQ (ChooserLocations::withCommandExtension (folder.getChildFile (c.typed), c.pattern),
                   folder.getChildFile (c.written)) << c.pattern << " " << c.typed;

    const auto missing = home().getChildFile ("no-such-folder");
    // Deleted here so that the folder is sure to be missing.
    missing.deleteRecursively();
    EXPECT_EQ (ChooserLocations::startFolder (missing.getFullPathName()), home());
    EXPECT_EQ (ChooserLocations::startFolder ("relative/path"), home());
    const auto existing = home().getChildFile ("start-here");
    ASSERT_TRUE (existing.createDirectory());
    EXPECT_EQ (ChooserLocations::startFolder (existing.getFullPathName()), existing);
    // With the remembered folder missing, the suggested file is the given name inside the home
    // folder.
    EXPECT_EQ (ChooserLocations::startIn (missing.getFullPathName(), "Organ"), home().getChildFile ("Organ"));

    // The script commands remember a script file or a folder.
    const auto script = existing.getChildFile ("Organ.js");
    ASSERT_TRUE (script.replaceWithText ("x"));
    // A file path starts in its parent folder and a folder path starts in itself; a file inside a
    // missing folder, or an empty path, starts at home.
    EXPECT_EQ (ChooserLocations::startFolderOfFileOrFolder (script.getFullPathName()), existing);
    EXPECT_EQ (ChooserLocations::startFolderOfFileOrFolder (existing.getFullPathName()), existing);
    EXPECT_EQ (ChooserLocations::startFolderOfFileOrFolder (missing.getChildFile ("Organ.js").getFullPathName()), home());
    EXPECT_EQ (ChooserLocations::startFolderOfFileOrFolder ({}), home());
}

TEST (FileDialogStart, AMissingRememberedFolderStartsAtHomeWithNoNameSuggested)
{
    // The remembered folders point at folders that are gone (the desktop folder of a
    // fresh home is never made).
    const auto gone = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Deleting it makes the remembered folders point to a path that does not exist.
    gone.deleteRecursively();

    EditorOnScreen s;
    // A recorded note and the audition view give the MIDI and WAV save commands a session to save;
    // playback is then stopped, and row 1 is selected so that the program export has a program to
    // export.
    recordANote (s.processor);
    s.editor->handleControlEvent ({}, "btn_AuditionView", 1.0);
    s.settle();
    s.processor.midiFilePlayer->setPlaying (false);
    s.table().getTableListBox().selectRow (1);

    struct Command { const char* title; std::function<void()> open; };
    const Command commands[] = {
        { "Export Program", [&] { s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram); } },
        { "Export Bank", [&] { s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportBank); } },
        { "Import Program", [&] { s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importProgram); } },
        { "Export V1 Bank", [&] { s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportV1Bank); } },
        { "Import Map File", [&] { s.editor->importMidiMapFile(); } },
        { "Load Midi File", [&] { s.editor->loadMidiFileCommand(); } },
        { "Save Midi File", [&] { s.editor->saveMidiFileCommand(); } },
        { "Save WAV File", [&] { s.editor->renderWavFileCommand(); } },
        { "Save Script", [&] { s.editor->getScriptEditor()->handleCommand ("Save as"); } },
        { "Load Script", [&] { s.editor->getScriptEditor()->handleCommand ("Open"); } },
    };

    // Each command must open the editor's own dialog rooted at home; a saving dialog's selected
    // file equal to home means no file name is offered, and the dialog is closed so the next
    // command can open its own.
    for (const auto& c : commands)
    {
        c.open();
        auto* box = s.openFileDialog();
        ASSERT_NE (box, nullptr) << c.title;
        auto* browser = findChild<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        ASSERT_NE (s.editor->getOpenFileChooser(), nullptr) << c.title << ": the editor's own file dialog";
        EXPECT_EQ (s.editor->getOpenFileChooser()->title, c.title);
        EXPECT_EQ (browser->getRoot(), home()) << c.title;
        if (s.editor->getOpenFileChooser()->saving)
            EXPECT_EQ (browser->getSelectedFile (0), home()) << c.title << ": no file name is suggested";
        EXPECT_TRUE (s.closeFileDialog()) << c.title;
    }

    // The map export suggests the program's name, in the home folder.
    s.editor->exportMidiMapFile();
    ASSERT_NE (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_EQ (s.editor->getOpenFileChooser()->startLocation.getParentDirectory(), home());
    EXPECT_TRUE (s.closeFileDialog());
}

TEST (FileDialogStart, ANameTypedWithoutExtensionIsWrittenWithItAndImportedBack)
{
    EditorOnScreen s;
    const auto folder = s.files.getChildFile ("exports");
    folder.createDirectory();

    s.table().getTableListBox().selectRow (2);
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram);
    // The name is typed without an extension; the export writes "my organ.xml" and no file named
    // "my organ" appears.
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("my organ")));
    const auto written = folder.getChildFile ("my organ.xml");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("my organ").exists());
    // The written text must equal what the bank exports for program 2, the program of the selected
    // row.
    EXPECT_EQ (CommandFiles::readText (written), s.bank().exportProgramXml (2));

    // The import's dialog starts there and lists the file.
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importProgram);
    auto* box = s.openFileDialog();
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    // The import's dialog starts in the folder the export just wrote to.
    EXPECT_EQ (browser->getRoot(), folder);
    EXPECT_TRUE (browser->isFileSuitable (written));
    ASSERT_TRUE (s.chooseFile (written));
    // Lets the import finish, then closes its success dialog by answering it.
    s.settle();
    EXPECT_EQ (s.dialog().getTitle(), "PROGRAM IMPORTED SUCCESSFULLY");
    s.answerDialog (true);

    // The same name again names an existing file: replaced only after a question.
    const auto before = written.loadFileAsString();
    // Row 4 holds a different program, so a replaced file would have different text.
    s.table().getTableListBox().selectRow (4);
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram);
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("my organ")));
    // Typing the same name names the existing file, so a replace question comes first; answering
    // Cancel must leave the file as it was.
    EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::confirmation);
    EXPECT_EQ (s.dialog().getTitle(), "REPLACE FILE?");
    EXPECT_TRUE (s.dialog().getText().contains ("\"my organ.xml\""));
    s.answerDialog (false);
    EXPECT_EQ (written.loadFileAsString(), before) << "Cancel keeps the file";

    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram);
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("my organ")));
    // Answering yes replaces the file with program 4's export.
    s.answerDialog (true);
    EXPECT_EQ (CommandFiles::readText (written), s.bank().exportProgramXml (4));

    // A MIDI take typed as "take" is "take.mid".
    recordANote (s.processor);
    s.editor->handleControlEvent ({}, "btn_AuditionView", 1.0);
    s.settle();
    s.editor->saveMidiFileCommand();
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("take")));
    EXPECT_TRUE (folder.getChildFile ("take.mid").existsAsFile());
}

TEST (FileDialogStart, AScriptSavedUnderATypedNameGetsItsExtensionAndLoadListsIt)
{
    EditorOnScreen s;
    const auto folder = s.files.getChildFile ("scripts");
    folder.createDirectory();
    auto& scripts = *s.processor.scriptProcessor;
    auto& window = *s.editor->getScriptEditor();
    const juce::String text ("ZW6.fromCC(20).toCC(7);");
    // The script text goes into the first tab's editor, the one that "Save as" writes.
    window.getCodeEditor (0)->getDocument().replaceAllContent (text);

    window.handleCommand ("Save as");
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("Swell pedal")));
    const auto written = folder.getChildFile ("Swell pedal.js");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Swell pedal").exists());
    EXPECT_EQ (CommandFiles::readText (written), text);
    // The tab takes the file's name without its extension, and the tab no longer counts as
    // unsaved.
    EXPECT_EQ (window.getTabs().getTabNames()[0], "Swell pedal");
    EXPECT_FALSE (scripts.hasUnsavedChanges (0));
    // The folder is stored in the global settings as soon as the file is saved.
    EXPECT_EQ (s.processor.getGlobalSetting ("lastScriptPath", {}), folder.getFullPathName()) << "remembered at once";

    // "Load" starts there and lists it; loaded, the next dialog starts in its folder too.
    window.handleCommand ("Open");
    auto* box = s.openFileDialog();
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), folder);
    EXPECT_TRUE (browser->isFileSuitable (written));
    ASSERT_TRUE (s.chooseFile (written));
    // Loading opens the file in a second tab, and currentPath becomes the full path of the file.
    EXPECT_EQ (scripts.getNumTabs(), 2);
    EXPECT_EQ (scripts.getCurrentScriptText(), text);
    EXPECT_EQ (scripts.currentPath, written.getFullPathName());

    // After the second tab is changed, "Save as" starts in the folder of the loaded file.
    window.getCodeEditor (1)->getDocument().replaceAllContent ("// changed");
    window.handleCommand ("Save as");
    box = s.openFileDialog();
    ASSERT_NE (box, nullptr);
    browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), folder);

    // The same typed name names the existing file: replaced only after a question.
    ASSERT_TRUE (s.chooseFile (folder.getChildFile ("Swell pedal")));
    EXPECT_EQ (s.dialog().getTitle(), "REPLACE FILE?");
    // Cancelling the replace question leaves the file holding the first text.
    s.answerDialog (false);
    EXPECT_EQ (CommandFiles::readText (written), text);
}
