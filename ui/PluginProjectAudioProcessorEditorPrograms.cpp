// The program table, the program selector's list and the program-files menu.
//
// The bank file is the truth: every edit made here goes through the bank, which writes
// its file and reloads it, and the table is then rebuilt from a fresh copy of the list.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/LoadEmbeddedImage.h"
#include "ui/editor/ProgramFileCommands.h"
#include "ui/editor/ProgramTableCells.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

namespace
{
using Snapshot = std::shared_ptr<const juce::Array<ProgramRecord>>;

constexpr juce::uint32 plainProgramColour = 0xFFF0F0F0;

/** The favourite star of one row; its component ID holds the row it shows. */
ImgToggleButton* makeStarButton (std::function<void (ImgToggleButton&)> onToggle)
{
    auto* star = new ImgToggleButton (loadEmbeddedImage ("star.png"), 2, true, false);
    juce::Component::SafePointer<ImgToggleButton> self (star);
    star->onClick = [self, onToggle]
    {
        if (self != nullptr)
            onToggle (*self);
    };
    return star;
}
}

//==============================================================================
void PluginProjectAudioProcessorEditor::refreshProgramTable()
{
    if (audioProcessor.programManager == nullptr)
        return;

    auto& bank = *audioProcessor.programManager;
    const Snapshot programs = std::make_shared<const juce::Array<ProgramRecord>> (bank.getPrograms());

    // An empty bank leaves the list and the table showing what they showed.
    if (programs->isEmpty())
        return;

    if (programSelector != nullptr)
    {
        programSelector->clear();
        for (int i = 0; i < programs->size(); ++i)
        {
            const auto& program = programs->getReference (i);
            programSelector->addItem (program.name, i + 1, program.favorite ? juce::Colour() : juce::Colour (plainProgramColour));
        }
    }

    sendActionMessage ("ProgramChanged");

    auto* table = surface != nullptr ? surface->getTableList ("table_Programs") : nullptr;
    if (table == nullptr)
        return;

    table->setColumnCallback (ProgramTableCells::favourite, [this] (int)
    {
        return makeStarButton ([this] (ImgToggleButton& star)
        {
            const int row = star.getComponentID().getIntValue();
            if (audioProcessor.programManager != nullptr)
                audioProcessor.programManager->setProgramAttribute (row, "Favorite",
                                                                    ProgramTableCells::favouriteValue (star.getToggleState()));
            refreshProgramTable();
        });
    });

    table->onRefreshCustomComponent = [programs] (juce::Component* component, int columnId, int row, bool)
    {
        component->setComponentID (juce::String (row));
        if (columnId == ProgramTableCells::favourite)
            if (auto* star = dynamic_cast<ImgToggleButton*> (component))
                star->setToggleState (juce::isPositiveAndBelow (row, programs->size()) && programs->getReference (row).favorite,
                                      juce::dontSendNotification);
    };

    table->getCellText = [programs] (int columnId, int row)
    {
        return juce::isPositiveAndBelow (row, programs->size())
                   ? ProgramTableCells::cellText (programs->getReference (row), columnId, row)
                   : juce::String();
    };

    table->onCellEdited = [this] (int columnId, int row, const juce::String& text) { onProgramCellEdited (columnId, row, text); };
    table->onSelectionChanged = [this] (int row) { selectedProgramRow = row; };
    table->onRowDoubleClicked = [this] (int row)
    {
        const auto edit = gestures->edit();
        audioProcessor.setCurrentProgram (row);
    };
    table->onRowMoved = [this] (int fromRow, int toRow) { onProgramMoved (fromRow, toRow); };

    // The bank keeps its own order: a click on a column title leaves no sort mark.
    juce::Component::SafePointer<QvoTableList> safeTable (table);
    table->onSortOrderChanged = [safeTable] (int columnId, bool)
    {
        if (safeTable != nullptr && columnId != 0)
            safeTable->getTableListBox().getHeader().setSortColumnId (0, true);
    };

    // The table is its own list's model; the builder leaves the connection to its user.
    if (table->getTableListBox().getModel() != table)
        table->getTableListBox().setModel (table);
    table->setNumRows (programs->size());
    table->getTableListBox().updateContent();
    table->getTableListBox().deselectAllRows();

    if (auto* overlay = table->getMobileEditor())
    {
        addChildComponent (overlay);
        overlay->setBounds (getLocalBounds());
    }
}

void PluginProjectAudioProcessorEditor::onProgramCellEdited (int columnId, int row, const juce::String& text)
{
    const auto edit = ProgramTableCells::editFor (columnId, text);
    if (! edit.has_value() || audioProcessor.programManager == nullptr)
        return;

    audioProcessor.programManager->setProgramAttribute (row, edit->attribute, edit->value);
    refreshProgramTable();
}

void PluginProjectAudioProcessorEditor::onProgramMoved (int fromRow, int toRow)
{
    // A drop below the last row or beside the columns reports -1: nothing moves.
    if (fromRow < 0 || toRow < 0 || fromRow == toRow || audioProcessor.programManager == nullptr)
        return;

    audioProcessor.programManager->moveProgram (fromRow, toRow);
    refreshProgramTable();
}

//==============================================================================
void PluginProjectAudioProcessorEditor::handleProgramMenu (int itemId)
{
    if (audioProcessor.programManager == nullptr)
        return;

    // Reloading the program and the defaults set the host parameters now.
    const auto edit = gestures->edit();

    auto& bank = *audioProcessor.programManager;
    const auto programFiles = [this] (const char* title, const char* pattern, bool saving)
    {
        FileChooserRequest request;
        request.title = title;
        request.pattern = pattern;
        request.saving = saving;
        request.startLocation = ChooserLocations::startFolder (lastUserDirectory);
        return request;
    };
    const auto run = [this] (const FileChooserRequest& request, std::function<CommandOutcome (const juce::File&)> act)
    {
        launchFileChooser (request, lastUserDirectory, "lastUserDirectory",
                           [this, act] (const juce::Array<juce::File>& files) { showOutcome (act (files.getFirst())); });
    };

    // The exports of one program take the row selected when the command starts.
    const int row = selectedProgramRow;
    const auto needsSelectedRow = [this, row]
    {
        if (row >= 0)
            return true;
        dialogWindow->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "Please select a Program to export.", nullptr);
        return false;
    };

    const juce::String importBankTitle = "IMPORT BANK?";
    const juce::String importBankText = "PLEASE NOTE: Importing a new Bank will overwrite your current Bank. "
                                        "Are you sure you want to continue?";

    switch (itemId)
    {
        case 1:
            run (programFiles ("Import Program", "*.xml", false),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::importProgram (bank, f); });
            break;

        case 2:
            if (needsSelectedRow())
                run (programFiles ("Export Program", "*.xml", true),
                     [&bank, row] (const juce::File& f) { return ProgramFileCommands::exportProgram (bank, row, f); });
            break;

        case 3:
            audioProcessor.setCurrentProgram (audioProcessor.getCurrentProgram());
            break;

        case 4:
            bank.resetParametersToDefaults();
            break;

        case 5:
            confirmThen (importBankTitle, importBankText, [run, programFiles, &bank]
            {
                run (programFiles ("Import Bank", "*.xml", false),
                     [&bank] (const juce::File& f) { return ProgramFileCommands::importBank (bank, f); });
            });
            break;

        case 6:
            run (programFiles ("Export Bank", "*.xml", true),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::exportBank (bank, f); });
            break;

        case 7:
            confirmThen ("RESTORE FACTORY BANK?", "Do you wish to delete all current Programs and restore the Factory Bank?",
                         [this, &bank]
                         {
                             bank.restoreFactoryBank();
                             CommandOutcome replaced;
                             replaced.bankReplaced = true;
                             showOutcome (replaced);
                         });
            break;

        case 10:
            if (needsSelectedRow())
                run (programFiles ("Export V1 Program", "*.ZW6Program", true),
                     [&bank, row] (const juce::File& f) { return ProgramFileCommands::exportV1Program (bank, row, f); });
            break;

        case 11:
            run (programFiles ("Import V1 Program", "*.ZW6Program", false),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::importV1Program (bank, f); });
            break;

        case 12:
            run (programFiles ("Export V1 Bank", "*.ZW6Bank", true),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::exportV1Bank (bank, f); });
            break;

        case 13:
            confirmThen (importBankTitle, importBankText, [run, programFiles, &bank]
            {
                run (programFiles ("Import V1 Bank", "*.ZW6Bank", false),
                     [&bank] (const juce::File& f) { return ProgramFileCommands::importV1Bank (bank, f); });
            });
            break;

        case 20:
        case 21:
            // The control event handler opens the preset exchange's program list or form.
            if (surface != nullptr && surface->onControlEvent)
                surface->onControlEvent ({}, itemId == 20 ? "btn_Cloud_Program_Download" : "btn_Cloud_Program_Upload", 1.0);
            break;

        default:
            break;
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::launchFileChooser (const FileChooserRequest& request, juce::String& rememberedFolder,
                                                           const juce::String& settingsKey,
                                                           std::function<void (const juce::Array<juce::File>&)> act)
{
    openChooserRequest = request;
    openChooserRequest.startLocation = ChooserLocations::usableStart (request.startLocation);
    fileChooserOpen = true;

    // The new dialog replaces the last one; the chooser calls back only while it exists,
    // and the editor owns it, so the callback never outlives the editor.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, openChooserRequest.startLocation, request.pattern, true);
    fileChooser->launchAsync (request.flags(), [this, &rememberedFolder, settingsKey, act, request] (const juce::FileChooser& chooser)
    {
        fileChooserOpen = false;

        // A name typed without an extension gets the command's, so that what an export
        // writes is listed by the matching import.
        juce::Array<juce::File> chosen;
        bool extendedOntoExisting = false;
        for (const auto& url : chooser.getURLResults())
            if (url.isLocalFile())
            {
                auto file = url.getLocalFile();
                if (request.saving)
                {
                    const auto extended = ChooserLocations::withCommandExtension (file, request.pattern);
                    extendedOntoExisting = extendedOntoExisting || (extended != file && extended.exists());
                    file = extended;
                }
                chosen.add (file);
            }

        // The dialog asked about the typed name only: a file that the added extension
        // names is replaced only after the same question.
        if (extendedOntoExisting && request.confirmOverwrite && dialogWindow != nullptr)
        {
            const auto target = chosen.getFirst();
            juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
            dialogWindow->showDialog (QvoDialogWindow::confirmation, "REPLACE FILE?",
                                      "A file named \"" + target.getFileName() + "\" already exists in \""
                                          + target.getParentDirectory().getFullPathName() + "\". Do you want to replace it?",
                                      [self, &rememberedFolder, settingsKey, act, chosen] (bool ok)
                                      {
                                          if (self != nullptr)
                                              self->finishFileChoice (ok ? chosen : juce::Array<juce::File>(), rememberedFolder, settingsKey, act);
                                      });
            return;
        }

        finishFileChoice (chosen, rememberedFolder, settingsKey, act);
    });
}

void PluginProjectAudioProcessorEditor::finishFileChoice (const juce::Array<juce::File>& chosen, juce::String& rememberedFolder,
                                                          const juce::String& settingsKey,
                                                          const std::function<void (const juce::Array<juce::File>&)>& act)
{
    if (! chosen.isEmpty())
    {
        // Remembered at once, so that the next dialog starts here even when the
        // command itself fails.
        if (settingsKey.isNotEmpty())
        {
            rememberedFolder = CommandFiles::folderOf (chosen.getFirst());
            audioProcessor.setGlobalSetting (settingsKey, rememberedFolder);
        }
        // An imported program or bank reaches the host parameters as the user's edit.
        const auto edit = gestures->edit();
        act (chosen);
    }

    if (settingsKey.isNotEmpty())
        sendActionMessage ("grabKeyboardFocus");
}

void PluginProjectAudioProcessorEditor::showOutcome (const CommandOutcome& outcome)
{
    if (outcome.showsDialog() && dialogWindow != nullptr)
        dialogWindow->showDialog (outcome.dialogType, outcome.title, outcome.text, nullptr);

    if (outcome.bankReplaced)
    {
        refreshProgramTable();
        audioProcessor.setCurrentProgram (0);
    }

    // The imported program lives in the temporary program only: the selector names it
    // without selecting any stored program.
    if (outcome.importedProgramName.isNotEmpty() && programSelector != nullptr)
    {
        programSelector->setText (outcome.importedProgramName);
        programSelector->repaint();
    }
}

void PluginProjectAudioProcessorEditor::confirmThen (const juce::String& title, const juce::String& text, std::function<void()> onOk)
{
    if (dialogWindow == nullptr)
        return;

    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
    dialogWindow->showDialog (QvoDialogWindow::confirmation, title, text, [self, onOk] (bool ok)
    {
        if (ok && self != nullptr)
        {
            const auto edit = self->gestures->edit();
            onOk();
        }
    });
}
