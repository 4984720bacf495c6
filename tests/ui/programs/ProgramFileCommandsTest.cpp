// The program menu's act steps on real files, and the menu's dialogs in the editor.

#include "ProgramsEditorFixture.h"

#include "core/ControlTable.h"
#include "processor/V1ProgramConverters.h"
#include "ui/ProgramsPage.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/ProgramFileCommands.h"
#include "widgets/QvoCustomComboBox.h"

using namespace ProgramsFixture;

namespace
{
    // Collects every message the editor broadcasts, so a test can check that "grabKeyboardFocus"
    // was posted.
    struct MessageLog : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    };

    // Lists the files directly in the system's temp folder that end with the temporary bank
    // suffix. Counts taken before and after an import show whether that import left a temporary
    // bank.
    juce::Array<juce::File> temporaryBanks()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .findChildFiles (juce::File::findFiles, false, juce::String ("*") + ProgramFileCommands::temporaryBankSuffix);
    }

    // Loads the whole file; the block stays empty if the file cannot be read.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }
}

TEST (ProgramFileCommands, ExportedProgramReplacesTheFileAndImportsBack)
{
    EditorOnScreen s;
    auto& bank = s.bank();
    const auto target = s.files.getChildFile ("one.xml");
    // 24000 bytes of filler, longer than the exported program. The size check below requires all
    // of it to be gone.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old content ", 2000)));

    const auto exported = ProgramFileCommands::exportProgram (bank, 2, target);
    EXPECT_FALSE (exported.showsDialog());

    const auto bytes = bytesOf (target);
    const auto text = bank.exportProgramXml (2);
    // An exact size match means nothing is left of the old file and no zero byte follows the text.
    ASSERT_EQ (bytes.getSize(), text.getNumBytesAsUTF8()) << "the old, longer content is gone, and nothing follows the text";
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), text);

    const auto imported = ProgramFileCommands::importProgram (bank, target);
    EXPECT_EQ (imported.dialogType, QvoDialogWindow::selfClosingMessage);
    EXPECT_EQ (imported.title, "PROGRAM IMPORTED SUCCESSFULLY");
    EXPECT_EQ (imported.importedProgramName, bank.getPrograms()[2].name);
    EXPECT_EQ (imported.text, "The Program <" + bank.getPrograms()[2].name
                                  + "> has been loaded in a temporary memory.\nUse the Write button to store it permanently.");

    // Not a program: the load error, nothing named.
    const auto junk = s.files.getChildFile ("junk.xml");
    // The text is valid XML, but its root is a map and not a program.
    junk.replaceWithText ("<MIDIMAP/>");
    const auto refused = ProgramFileCommands::importProgram (bank, junk);
    EXPECT_EQ (refused.dialogType, QvoDialogWindow::error);
    EXPECT_EQ (refused.title, "LOAD ERROR");
    EXPECT_EQ (refused.text, "The file you've selected doesn't contain a valid Program.");
    EXPECT_TRUE (refused.importedProgramName.isEmpty());

    // A target that cannot be written is told, and so is an export with no such program.
    for (const auto& outcome : { ProgramFileCommands::exportProgram (bank, 2, s.files),
                                 ProgramFileCommands::exportBank (bank, s.files.getChildFile ("no/such/folder.xml")),
                                 ProgramFileCommands::exportProgram (bank, 9999, s.files.getChildFile ("x.xml")) })
    {
        // Each of the three fails the same way: a folder as the target, a path whose folders do
        // not exist, and program index 9999, which is past the bank's programs.
        EXPECT_EQ (outcome.dialogType, QvoDialogWindow::error);
        EXPECT_EQ (outcome.title, "ERROR!");
        EXPECT_EQ (outcome.text, "There was an error while exporting the file.");
    }
}

TEST (ProgramFileCommands, BanksGoOutAndComeBackAndABadBankChangesNothing)
{
    EditorOnScreen s;
    auto& bank = s.bank();
    const auto exported = s.files.getChildFile ("bank.xml");
    ASSERT_FALSE (ProgramFileCommands::exportBank (bank, exported).showsDialog());
    EXPECT_EQ (CommandFiles::readText (exported), bank.createBankXmlText());

    // The names are copied before program 0 is renamed, so the import can be seen restoring the
    // exported name.
    const auto names = bank.getPrograms();
    bank.setProgramAttribute (0, "Name", "Changed after export");

    const auto imported = ProgramFileCommands::importBank (bank, exported);
    EXPECT_EQ (imported.dialogType, QvoDialogWindow::selfClosingMessage);
    EXPECT_EQ (imported.title, "BANK IMPORTED!");
    EXPECT_EQ (imported.text, "The Program Bank you've provided is valid and has been imported successfully");
    EXPECT_TRUE (imported.bankReplaced);
    EXPECT_EQ (bank.getPrograms()[0].name, names[0].name);

    // The bank file's text on disk is kept so a refused import can be shown to leave the stored
    // bank untouched.
    const auto bankBefore = bank.getBankFile().loadFileAsString();
    const auto bad = s.files.getChildFile ("bad.xml");
    // The root element is right, but its child is not a program, so the bank is refused.
    bad.replaceWithText ("<ZW6II><NotAProgram/></ZW6II>");
    const auto refused = ProgramFileCommands::importBank (bank, bad);
    EXPECT_EQ (refused.title, "FILE ERROR");
    EXPECT_EQ (refused.text, "The file you've selected doesn't contain a valid Program Bank.");
    EXPECT_FALSE (refused.bankReplaced);
    EXPECT_EQ (bank.getBankFile().loadFileAsString(), bankBefore);
}

TEST (ProgramFileCommands, FirstGenerationFilesHaveTheirSizesAndComeBack)
{
    EditorOnScreen s;
    auto& bank = s.bank();

    const auto program = s.files.getChildFile ("one.ZW6Program");
    ASSERT_FALSE (ProgramFileCommands::exportV1Program (bank, 1, program).showsDialog());
    // A first-generation program file is 6696 bytes, and its bytes are exactly those of
    // convertProgramXmlToV1.
    EXPECT_EQ (program.getSize(), 6696);
    EXPECT_EQ (bytesOf (program), convertProgramXmlToV1 (bank.exportProgramXml (1)));

    const auto back = ProgramFileCommands::importV1Program (bank, program);
    EXPECT_EQ (back.title, "PROGRAM IMPORTED SUCCESSFULLY");
    EXPECT_EQ (back.importedProgramName, bank.getPrograms()[1].name);

    const auto notABlock = s.files.getChildFile ("zero.ZW6Program");
    // 6696 bytes of 'x' have the right size but no valid program, so size alone does not pass the
    // import.
    notABlock.replaceWithText (juce::String::repeatedString ("x", 6696));
    EXPECT_EQ (ProgramFileCommands::importV1Program (bank, notABlock).title, "LOAD ERROR");

    const auto bankFile = s.files.getChildFile ("all.ZW6Bank");
    ASSERT_FALSE (ProgramFileCommands::exportV1Bank (bank, bankFile).showsDialog());
    // 857088 bytes is exactly 128 × 6696.
    EXPECT_EQ (bankFile.getSize(), 857088);

    // A wrong size is refused before anything is written.
    const auto temporariesBefore = temporaryBanks().size();
    const auto truncated = s.files.getChildFile ("short.ZW6Bank");
    // One byte short, 857087, which the import refuses before writing any temporary bank.
    truncated.replaceWithData (bytesOf (bankFile).getData(), 857087);
    const auto refused = ProgramFileCommands::importV1Bank (bank, truncated);
    EXPECT_EQ (refused.dialogType, QvoDialogWindow::error);
    EXPECT_EQ (refused.title, "FILE ERROR");
    EXPECT_EQ (refused.text, "There was an error while converting the Bank file.");
    EXPECT_EQ (temporaryBanks().size(), temporariesBefore);

    const auto names = bank.getPrograms();
    bank.setProgramAttribute (0, "Name", "Changed after export");
    const auto imported = ProgramFileCommands::importV1Bank (bank, bankFile);
    EXPECT_EQ (imported.title, "BANK IMPORTED!");
    EXPECT_EQ (imported.text, "The Program Bank you've provided has been successfully converted and imported.");
    EXPECT_TRUE (imported.bankReplaced);
    EXPECT_EQ (bank.getPrograms()[0].name, names[0].name);
    // A successful conversion leaves one new temporary bank; the loop below deletes all of them so
    // later runs count from a clean temp folder.
    EXPECT_EQ (temporaryBanks().size(), temporariesBefore + 1);
    for (const auto& f : temporaryBanks())
        f.deleteFile();
}

TEST (ProgramMenu, ExportsNeedASelectedRowAndOpenNoDialogWithout)
{
    EditorOnScreen s;
    // With no row selected, getSelectedProgramRow reports -1, the state the export items must
    // refuse.
    s.table().getTableListBox().deselectAllRows();
    ASSERT_EQ (s.editor->getSelectedProgramRow(), -1);

    for (auto item : { ProgramMenuItem::exportProgram, ProgramMenuItem::exportV1Program })
    {
        s.editor->getProgramsPage().handleMenu (item);
        EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr) << (int) item;
        s.settle();   // a file dialog the command had asked for would be open by now
        EXPECT_EQ (FileDialogs::openNow(), nullptr) << (int) item;
        // Instead of a chooser, each export item shows a self-closing error asking for a selected
        // program; answering it clears the dialog for the next item.
        EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::selfClosingMessage);
        EXPECT_EQ (s.dialog().getTitle(), "ERROR");
        EXPECT_EQ (s.dialog().getText(), "Please select a Program to export.");
        s.answerDialog (true);
    }

    // The exchange items go through the surface's control callback, as its buttons do.
    auto* surface = s.editor->getSurface();
    // The surface's own handler is kept and put back after the two menu items, so the editor's
    // control events work again.
    auto handler = surface->onControlEvent;
    juce::StringArray events;
    surface->onControlEvent = [&events] (const juce::String& code, const juce::String& id, double value)
    {
        // Records "code|id|value" with one decimal. The expected strings show an empty code and a
        // value of 1.0 for each button.
        events.add (code + "|" + id + "|" + juce::String (value, 1));
    };
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::downloadFromCloud);
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::uploadToCloud);
    surface->onControlEvent = handler;
    EXPECT_EQ (events, juce::StringArray ({ "|btn_Cloud_Program_Download|1.0", "|btn_Cloud_Program_Upload|1.0" }));

    // Unused items do nothing at all.
    for (int item : { 8, 9, 14, 19, 22, 0, -1 })
    {
        // Item numbers that map to no command, zero and -1 open neither a dialog nor a chooser.
        s.editor->handleProgramMenu (item);
        EXPECT_FALSE (s.dialog().isVisible()) << item;
        EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr) << item;
    }
}

TEST (ProgramMenu, ExportProgramThroughItsFileDialogRemembersTheFolder)
{
    EditorOnScreen s;
    // Row 3 is selected, so the written file must equal program 3's export.
    s.table().getTableListBox().selectRow (3);
    ASSERT_EQ (s.editor->getSelectedProgramRow(), 3);

    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram);
    auto* request = s.editor->getOpenFileChooser();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Export Program");
    EXPECT_EQ (request->pattern, "*.xml");
    EXPECT_TRUE (request->saving);

    const auto folder = s.files.getChildFile ("programs");
    folder.createDirectory();
    const auto target = folder.getChildFile ("third.xml");
    ASSERT_TRUE (s.chooseFile (target));

    EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_EQ (CommandFiles::readText (target), s.bank().exportProgramXml (3));
    // The chosen file's folder becomes the last user folder.
    EXPECT_EQ (s.processor.getGlobalSetting ("lastUserDirectory", {}), folder.getFullPathName());

    // The next dialog of the menu starts there.
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportBank);
    ASSERT_NE (s.editor->getOpenFileChooser(), nullptr);
    // The bank export's chooser starts in that remembered folder.
    EXPECT_EQ (s.editor->getOpenFileChooser()->startLocation, folder);
    EXPECT_TRUE (s.closeFileDialog());
}

TEST (ProgramMenu, ImportBankAsksFirstAndSelectsProgramZero)
{
    EditorOnScreen s;
    const auto exported = s.files.getChildFile ("bank.xml");
    ASSERT_FALSE (ProgramFileCommands::exportBank (s.bank(), exported).showsDialog());
    // "none" as the fallback makes the comparison hold even when no folder was ever stored.
    const auto folderBefore = s.processor.getGlobalSetting ("lastUserDirectory", "none");

    // Cancelled at the question: no file dialog.
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importBank);
    EXPECT_EQ (s.dialog().getType(), QvoDialogWindow::confirmation);
    EXPECT_EQ (s.dialog().getTitle(), "IMPORT BANK?");
    EXPECT_EQ (s.dialog().getText(), "PLEASE NOTE: Importing a new Bank will overwrite your current Bank. "
                                     "Are you sure you want to continue?");
    // Declining the question must not open the file dialog.
    s.answerDialog (false);
    EXPECT_EQ (s.editor->getOpenFileChooser(), nullptr);

    // Cancelled in the file dialog: nothing changes, not even the folder; the editor
    // still posts its focus message when the dialog closes.
    MessageLog log;
    s.editor->addActionListener (&log);
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importBank);
    // Confirming opens the chooser, which is then closed without a choice.
    s.answerDialog (true);
    ASSERT_NE (s.editor->getOpenFileChooser(), nullptr);
    EXPECT_EQ (s.editor->getOpenFileChooser()->title, "Import Bank");
    EXPECT_TRUE (s.closeFileDialog());
    // A cancelled chooser does not store a folder.
    EXPECT_EQ (s.processor.getGlobalSetting ("lastUserDirectory", "none"), folderBefore);
    EXPECT_TRUE (log.messages.contains ("grabKeyboardFocus"));
    s.editor->removeActionListener (&log);

    // Program 4 is current before the import. Afterwards both the current program and the selected
    // row are 0.
    s.processor.setCurrentProgram (4);
    s.settle();
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importBank);
    s.answerDialog (true);
    ASSERT_TRUE (s.chooseFile (exported));
    s.settle();
    EXPECT_EQ (s.dialog().getTitle(), "BANK IMPORTED!");
    EXPECT_EQ (s.processor.getCurrentProgram(), 0);
    EXPECT_EQ (s.editor->getSelectedProgramRow(), 0);
}

TEST (ProgramMenu, FactoryBankRevertAndImportedProgramInTheSelector)
{
    EditorOnScreen s;
    // Renaming program 0 makes the factory restore visible in its name.
    s.bank().setProgramAttribute (0, "Name", "Mine");
    s.processor.setCurrentProgram (3);
    s.settle();

    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::reloadFactoryBank);
    EXPECT_EQ (s.dialog().getTitle(), "RESTORE FACTORY BANK?");
    EXPECT_EQ (s.dialog().getText(), "Do you wish to delete all current Programs and restore the Factory Bank?");
    s.answerDialog (true);
    s.settle();
    // After the restore, program 0 again has the factory name and becomes current.
    EXPECT_EQ (s.bank().getPrograms()[0].name, s.bank().getFactoryProgramNames()[0]);
    EXPECT_EQ (s.processor.getCurrentProgram(), 0);

    // Revert applies the stored values of the current program again.
    const auto stored = s.bank().getPrograms()[0].parameters.getFirst();
    // Finds the parameter of the first stored value. The value set below is the opposite end from
    // the stored one: a stored 0.8 gives 0.0 and a stored 0.3 gives 1.0. Revert then has to bring
    // it back.
    auto* parameter = s.processor.getParameters()[findControlIndex (stored.id)];
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (stored.defaultValue > 0.5f ? 0.0f : 1.0f);
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::revertProgram);
    EXPECT_NEAR (parameter->getValue(), stored.defaultValue, 1.0e-6f);

    // An imported program is named in the selector, no stored program selected.
    const auto file = s.files.getChildFile ("p.xml");
    ASSERT_TRUE (CommandFiles::writeText (file, s.bank().exportProgramXml (2)));
    s.editor->getProgramsPage().handleMenu (ProgramMenuItem::importProgram);
    ASSERT_TRUE (s.chooseFile (file));
    // The program selector is found by its ID on the MAIN panel.
    auto* selector = dynamic_cast<QvoCustomComboBox*> (
        s.editor->getSurface()->findComponent ("cmb_SelectProgram", s.editor->getSurface()->getPanelByTabName ("MAIN"), 0));
    ASSERT_NE (selector, nullptr);
    // The selector shows the imported program's name, and the import's success dialog is still
    // open.
    EXPECT_EQ (selector->getText(), s.bank().getPrograms()[2].name);
    EXPECT_EQ (s.dialog().getTitle(), "PROGRAM IMPORTED SUCCESSFULLY");
    EXPECT_TRUE (s.dialog().isVisible());
}
