// The program table, the program selector's list, the program buttons and the
// program-files menu.

#include "ui/ProgramsPage.h"

#include "core/ActionMessages.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "ui/EditorFileDialogs.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/LoadEmbeddedImage.h"
#include "ui/editor/ProgramFileCommands.h"
#include "ui/editor/ProgramTableCells.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoSlideMenu.h"
#include "widgets/QvoTableList.h"

using ControlDispatch::Action;

namespace
{
using Snapshot = std::shared_ptr<const juce::Array<ProgramRecord>>;

// The colour given to selector entries that are not favourites; favourites get a
// default-constructed juce::Colour instead (see refreshTable).
constexpr juce::uint32 plainProgramColour = 0xFFF0F0F0;

/** The favourite star of one row; its component ID holds the row it shows. */
ImgToggleButton* makeStarButton (std::function<void (ImgToggleButton&)> onToggle)
{
    auto* star = new ImgToggleButton (loadEmbeddedImage ("star.png"), 2, true, false);
    juce::Component::SafePointer<ImgToggleButton> self (star);
    // The click handler holds a SafePointer rather than the raw button, so a click that arrives
    // after the button is deleted calls nothing. The callback receives the button itself, so it
    // can read its row from the component ID.
    star->onClick = [self, onToggle]
    {
        if (self != nullptr)
            onToggle (*self);
    };
    // The raw pointer goes to the caller; here it is the return value of the table's column
    // callback.
    return star;
}
}

// Only stores the references and the moved context; the widgets are looked up later, in attach.
ProgramsPage::ProgramsPage (PluginProjectAudioProcessor& p, juce::Component& h, EditorPageContext c)
    : processor (p), host (h), context (std::move (c))
{
}

void ProgramsPage::attach (PluginUI& surface)
{
    // The selector is searched only inside the MAIN tab and the menu only inside PROGRAMS. A
    // missing tab, or a component of another type, leaves the pointer null, and every use below
    // checks for that.
    if (auto* mainPage = surface.getPanelByTabName ("MAIN"))
        selector = dynamic_cast<QvoCustomComboBox*> (surface.findComponent ("cmb_SelectProgram", mainPage, 0));

    if (auto* programsPage = surface.getPanelByTabName ("PROGRAMS"))
    {
        menu = dynamic_cast<QvoSlideMenu*> (surface.findComponent ("menu_ProgramMenu", programsPage, 0));
        if (menu != nullptr)
            menu->onItemSelected = [this] (int itemId) { handleMenu (itemId); };
    }
}

void ProgramsPage::detach() noexcept
{
    // Only the pointers are cleared; the widgets themselves belong to the surface.
    selector = nullptr;
    menu = nullptr;
}

//==============================================================================
void ProgramsPage::handle (const ControlDispatch::Decision& decision, double value)
{
    // The bank may be null; each action below that needs it checks first.
    auto* bank = processor.programManager.get();

    const auto action = decision.action;

    if (action == Action::openProgramMenu)
    {
        if (menu != nullptr)
            menu->showMenu();
    }
    else if (action == Action::previousProgram)
    {
        const int current = processor.getCurrentProgram();
        // Going back stops at program 0. Going forward, in the next branch, stops at the bank's
        // last program: with 5 programs, current 4 does nothing.
        if (current - 1 >= 0)
            processor.setCurrentProgram (current - 1);
    }
    else if (action == Action::nextProgram)
    {
        const int current = processor.getCurrentProgram();
        if (bank != nullptr && current + 1 < bank->getNumPrograms())
            processor.setCurrentProgram (current + 1);
    }
    else if (action == Action::storeProgramPrompt)
    {
        // The prompt is pre-filled with the selector's text, or empty without a selector. The
        // answer arrives later, through storeProgramNamed.
        context.showTextPrompt (juce::Colour (0xF02A2A2Au), "Save Program as:",
                                selector != nullptr ? selector->getText() : juce::String(), 480, 32,
                                "Keep the same name to overwrite the current Program. Type a different name to create a new Program.",
                                [this] (const juce::String& name) { storeProgramNamed (name); });
    }
    else if (action == Action::selectProgram)
    {
        // Selector item IDs are the program index plus one (see refreshTable), so a value of 3
        // selects program index 2.
        processor.setCurrentProgram (juce::roundToInt (value) - 1);
    }
    else if (action == Action::programMoveUp)
    {
        // A move needs a selected row that has a row above it inside the bank: row 0 or -1 does
        // nothing. The table is rebuilt from the bank after the swap.
        if (bank != nullptr && selectedRow - 1 >= 0 && selectedRow < bank->getNumPrograms())
        {
            bank->swapPrograms (selectedRow, selectedRow - 1);
            refreshTable();
        }
    }
    else if (action == Action::programMoveDown)
    {
        // This is the mirror of moving up: the selected row must be valid and have a row below it.
        // For example, with 4 programs, row 3 cannot move down.
        if (bank != nullptr && selectedRow >= 0 && selectedRow + 1 < bank->getNumPrograms())
        {
            bank->swapPrograms (selectedRow, selectedRow + 1);
            refreshTable();
        }
    }
    else if (action == Action::programDelete)
    {
        if (auto* dialog = context.dialog(); bank != nullptr && selectedRow >= 0 && dialog != nullptr)
        {
            // The row is taken when the player confirms, not now: it is the row the
            // question was about.
            const int row = selectedRow;
            // Through the weak reference, an answer that comes after the page is destroyed does
            // nothing.
            juce::WeakReference<ProgramsPage> self (this);
            dialog->showDialog (QvoDialogWindow::confirmation, "DELETE PROGRAM?",
                                "Are you sure you want to delete the selected Program?",
                                [self, row] (bool ok)
                                {
                                    if (! ok || self == nullptr)
                                        return;
                                    // The bank is looked up again when the answer comes, rather
                                    // than reusing the pointer fetched when the question was
                                    // asked.
                                    auto* programs = self->processor.programManager.get();
                                    if (programs == nullptr)
                                        return;
                                    programs->deleteProgram (row);
                                    self->refreshTable();
                                });
        }
    }
    else if (action == Action::programChangesAuto || action == Action::programChangesOff)
    {
        if (bank != nullptr)
        {
            // Both actions share this branch: the flag is true for programChangesAuto and false
            // for programChangesOff.
            bank->assignProgramChanges (decision.action == Action::programChangesAuto);
            refreshTable();
        }
    }
}

void ProgramsPage::storeProgramNamed (const juce::String& name)
{
    auto* bank = processor.programManager.get();
    // An empty name or a missing bank stores nothing and shows no message.
    if (name.isEmpty() || bank == nullptr)
        return;

    // A negative index means the store failed. The table is rebuilt in either case, before the
    // error is shown or the stored program is selected.
    const int index = bank->storeProgram (name);
    refreshTable();

    if (index < 0)
    {
        if (auto* dialog = context.dialog())
            dialog->showDialog (QvoDialogWindow::error, "ERROR!", "There was an error trying to save the Program Bank file.", nullptr);
    }
    else
    {
        processor.setCurrentProgram (index);
    }
}

//==============================================================================
void ProgramsPage::refreshTable()
{
    if (processor.programManager == nullptr)
        return;

    auto& bank = *processor.programManager;
    // The table's callbacks share this copy through the shared_ptr, so they keep reading the same
    // list until the next refreshTable installs a new one.
    const Snapshot programs = std::make_shared<const juce::Array<ProgramRecord>> (bank.getPrograms());

    // An empty bank leaves the list and the table showing what they showed.
    if (programs->isEmpty())
        return;

    // The selector is refilled only for a non-empty bank; an empty bank returns above with both
    // the selector and the table untouched.
    if (selector != nullptr)
    {
        selector->clear();
        for (int i = 0; i < programs->size(); ++i)
        {
            const auto& program = programs->getReference (i);
            // JUCE combo box IDs must not be 0, so program i gets ID i + 1: program 0 is ID 1.
            selector->addItem (program.name, i + 1, program.favorite ? juce::Colour() : juce::Colour (plainProgramColour));
        }
    }

    // Listeners hear that the program list changed even when no table is found below.
    context.messages.sendActionMessage (ActionMessages::programChanged);

    auto* surface = context.surface();
    auto* table = surface != nullptr ? surface->getTableList ("table_Programs") : nullptr;
    if (table == nullptr)
        return;

    // The favourite column builds one star per cell. Its toggle writes the Favorite attribute for
    // the row held in the star's component ID, then rebuilds everything. The row argument here is
    // unused.
    table->setColumnCallback (ProgramTableCells::favourite, [this] (int)
    {
        return makeStarButton ([this] (ImgToggleButton& star)
        {
            const int row = star.getComponentID().getIntValue();
            if (processor.programManager != nullptr)
                processor.programManager->setProgramAttribute (row, "Favorite",
                                                               ProgramTableCells::favouriteValue (star.getToggleState()));
            refreshTable();
        });
    });

    table->onRefreshCustomComponent = [programs] (juce::Component* component, int columnId, int row, bool)
    {
        // Every custom cell gets its row as its component ID; the star reads it back on click. Its
        // state is set without notification, so a refresh does not run onClick again.
        component->setComponentID (juce::String (row));
        if (columnId == ProgramTableCells::favourite)
            if (auto* star = dynamic_cast<ImgToggleButton*> (component))
                star->setToggleState (juce::isPositiveAndBelow (row, programs->size()) && programs->getReference (row).favorite,
                                      juce::dontSendNotification);
    };

    table->getCellText = [programs] (int columnId, int row)
    {
        // A row outside the snapshot shows empty text.
        return juce::isPositiveAndBelow (row, programs->size())
                   ? ProgramTableCells::cellText (programs->getReference (row), columnId, row)
                   : juce::String();
    };

    table->onCellEdited = [this] (int columnId, int row, const juce::String& text) { onCellEdited (columnId, row, text); };
    // A selection only records the row; handle and handleMenu read it later.
    table->onSelectionChanged = [this] (int row) { selectedRow = row; };
    table->onRowDoubleClicked = [this] (int row)
    {
        // The edit is held while setCurrentProgram runs, so the parameter changes it makes fall
        // inside that edit.
        const auto edit = context.gestures.edit();
        processor.setCurrentProgram (row);
    };
    table->onRowMoved = [this] (int fromRow, int toRow) { onMoved (fromRow, toRow); };

    // The bank keeps its own order: a click on a column title leaves no sort mark.
    juce::Component::SafePointer<QvoTableList> safeTable (table);
    // Any non-zero sort column is reset to 0. The check for 0 ends the loop if the reset is
    // reported back here.
    table->onSortOrderChanged = [safeTable] (int columnId, bool)
    {
        if (safeTable != nullptr && columnId != 0)
            safeTable->getTableListBox().getHeader().setSortColumnId (0, true);
    };

    // The table is its own list's model; the builder leaves the connection to its user.
    if (table->getTableListBox().getModel() != table)
        table->getTableListBox().setModel (table);
    // The row count comes from the same snapshot the cell callbacks read, so they agree on which
    // rows exist.
    table->setNumRows (programs->size());
    table->getTableListBox().updateContent();
    // After every rebuild no row is selected; showCurrentProgram selects the current program
    // again.
    table->getTableListBox().deselectAllRows();

    if (auto* overlay = table->getMobileEditor())
    {
        // The text-entry overlay is added hidden to the host and sized to its whole area on every
        // rebuild.
        host.addChildComponent (overlay);
        overlay->setBounds (host.getLocalBounds());
    }
}

void ProgramsPage::onCellEdited (int columnId, int row, const juce::String& text)
{
    // editFor gives no value for a column or text that cannot be edited; then nothing changes.
    const auto edit = ProgramTableCells::editFor (columnId, text);
    if (! edit.has_value() || processor.programManager == nullptr)
        return;

    processor.programManager->setProgramAttribute (row, edit->attribute, edit->value);
    refreshTable();
}

void ProgramsPage::onMoved (int fromRow, int toRow)
{
    // A drop below the last row or beside the columns reports -1: nothing moves.
    if (fromRow < 0 || toRow < 0 || fromRow == toRow || processor.programManager == nullptr)
        return;

    processor.programManager->moveProgram (fromRow, toRow);
    refreshTable();
}

void ProgramsPage::showCurrentProgram()
{
    if (selector == nullptr || processor.programManager == nullptr)
        return;

    const auto& bank = *processor.programManager;
    const int program = bank.getCurrentProgramIndex();
    // An index outside the bank, such as -1, shows "Empty Program" and leaves the table's
    // selection as it was. Otherwise the table scrolls to the row and deselects the others.
    if (juce::isPositiveAndBelow (program, bank.getNumPrograms()))
    {
        selector->setSelectedId (program + 1);
        if (auto* surface = context.surface())
            if (auto* table = surface->getTableList ("table_Programs"))
                table->getTableListBox().selectRow (program, false, true);
    }
    else
    {
        selector->setText ("Empty Program");
    }
}

void ProgramsPage::showOutcome (const CommandOutcome& outcome)
{
    if (outcome.bankReplaced)
    {
        // The new bank's table is rebuilt before its first program is made current.
        refreshTable();
        processor.setCurrentProgram (0);
    }

    // The imported program lives in the temporary program only: the selector names it
    // without selecting any stored program.
    if (outcome.importedProgramName.isNotEmpty() && selector != nullptr)
    {
        selector->setText (outcome.importedProgramName);
        selector->repaint();
    }
}

//==============================================================================
void ProgramsPage::handleMenu (int itemId)
{
    if (processor.programManager == nullptr)
        return;

    // Reloading the program and the defaults set the host parameters now.
    const auto edit = context.gestures.edit();

    auto& bank = *processor.programManager;
    // programFiles builds a request that opens in the last user folder. run launches the chooser,
    // remembers the folder under "lastUserDirectory", applies the command to the first chosen file
    // and shows its outcome through the context.
    const auto programFiles = [this] (const char* title, const char* pattern, bool saving)
    {
        FileChooserRequest request;
        request.title = title;
        request.pattern = pattern;
        request.saving = saving;
        request.startLocation = ChooserLocations::startFolder (context.fileDialogs.lastUserDirectory);
        return request;
    };
    const auto run = [this] (const FileChooserRequest& request, std::function<CommandOutcome (const juce::File&)> act)
    {
        auto& dialogs = context.fileDialogs;
        dialogs.launch (request, dialogs.lastUserDirectory, "lastUserDirectory",
                        [this, act] (const juce::Array<juce::File>& chosen) { context.showOutcome (act (chosen.getFirst())); });
    };

    // The exports of one program take the row selected when the command starts.
    const int row = selectedRow;
    const auto needsSelectedRow = [this, row]
    {
        if (row >= 0)
            return true;
        if (auto* dialog = context.dialog())
            dialog->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "Please select a Program to export.", nullptr);
        return false;
    };

    const juce::String importBankTitle = "IMPORT BANK?";
    const juce::String importBankText = "PLEASE NOTE: Importing a new Bank will overwrite your current Bank. "
                                        "Are you sure you want to continue?";

    // An ID that matches no case falls to default and does nothing.
    switch ((ProgramMenuItem) itemId)
    {
        case ProgramMenuItem::importProgram:
            run (programFiles ("Import Program", "*.xml", false),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::importProgram (bank, f); });
            break;

        case ProgramMenuItem::exportProgram:
            if (needsSelectedRow())
                run (programFiles ("Export Program", "*.xml", true),
                     [&bank, row] (const juce::File& f) { return ProgramFileCommands::exportProgram (bank, row, f); });
            break;

        case ProgramMenuItem::revertProgram:
            // Setting the current program again reloads its stored values over any unsaved edits.
            processor.setCurrentProgram (processor.getCurrentProgram());
            break;

        case ProgramMenuItem::initializeProgram:
            bank.resetParametersToDefaults();
            break;

        case ProgramMenuItem::importBank:
            // The bank is imported only after the confirmation. The copies of run and programFiles
            // carry this into the dialog callback.
            confirmThen (importBankTitle, importBankText, [run, programFiles, &bank]
            {
                run (programFiles ("Import Bank", "*.xml", false),
                     [&bank] (const juce::File& f) { return ProgramFileCommands::importBank (bank, f); });
            });
            break;

        case ProgramMenuItem::exportBank:
            run (programFiles ("Export Bank", "*.xml", true),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::exportBank (bank, f); });
            break;

        case ProgramMenuItem::reloadFactoryBank:
            confirmThen ("RESTORE FACTORY BANK?", "Do you wish to delete all current Programs and restore the Factory Bank?",
                         [this, &bank]
                         {
                             // A factory restore is reported as a replaced bank, the same outcome
                             // a successful bank import produces.
                             bank.restoreFactoryBank();
                             CommandOutcome replaced;
                             replaced.bankReplaced = true;
                             context.showOutcome (replaced);
                         });
            break;

        case ProgramMenuItem::exportV1Program:
            if (needsSelectedRow())
                run (programFiles ("Export V1 Program", "*.ZW6Program", true),
                     [&bank, row] (const juce::File& f) { return ProgramFileCommands::exportV1Program (bank, row, f); });
            break;

        case ProgramMenuItem::importV1Program:
            run (programFiles ("Import V1 Program", "*.ZW6Program", false),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::importV1Program (bank, f); });
            break;

        case ProgramMenuItem::exportV1Bank:
            run (programFiles ("Export V1 Bank", "*.ZW6Bank", true),
                 [&bank] (const juce::File& f) { return ProgramFileCommands::exportV1Bank (bank, f); });
            break;

        case ProgramMenuItem::importV1Bank:
            confirmThen (importBankTitle, importBankText, [run, programFiles, &bank]
            {
                run (programFiles ("Import V1 Bank", "*.ZW6Bank", false),
                     [&bank] (const juce::File& f) { return ProgramFileCommands::importV1Bank (bank, f); });
            });
            break;

        case ProgramMenuItem::downloadFromCloud:
        case ProgramMenuItem::uploadToCloud:
            // The control event handler opens the preset exchange's program list or form.
            if (auto* surface = context.surface(); surface != nullptr && surface->onControlEvent)
                surface->onControlEvent ({}, (ProgramMenuItem) itemId == ProgramMenuItem::downloadFromCloud
                                                 ? "btn_Cloud_Program_Download" : "btn_Cloud_Program_Upload", 1.0);
            break;

        default:
            break;
    }
}

void ProgramsPage::confirmThen (const juce::String& title, const juce::String& text, std::function<void()> onOk)
{
    auto* dialog = context.dialog();
    // Without a dialog, the command is dropped without asking.
    if (dialog == nullptr)
        return;

    juce::WeakReference<ProgramsPage> self (this);
    dialog->showDialog (QvoDialogWindow::confirmation, title, text, [self, onOk] (bool ok)
    {
        // onOk runs only on a yes while the page still exists, and inside an edit from the page's
        // gestures.
        if (ok && self != nullptr)
        {
            const auto edit = self->context.gestures.edit();
            onOk();
        }
    });
}
