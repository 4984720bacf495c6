/*
 * Connects the surface's MIDI MAP table to a QvoMidiMapManager. refresh finds the table and
 * installs its callbacks for cell text, text edits, the checkbox columns, selection and
 * double-click learning, then sizes and updates the table. The other methods act on the row
 * selected in the table, reset the whole map after a confirmation, start a quick learn for one
 * control, or export and import map files. Exporting and importing work only once useFileCommands
 * has supplied the file dialogs. handle routes the page's control actions to these methods. All
 * the callbacks capture this page and the manager as raw pointers.
 */
#include "ui/MidiMapPage.h"

#include "core/ControlTable.h"
#include "processor/QvoMidiMapManager.h"
#include "ui/EditorFileDialogs.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/LoadEmbeddedImage.h"
#include "ui/editor/MediaFileCommands.h"
#include "ui/editor/MidiMapCells.h"
#include "ui/editor/QuickLearnText.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

namespace
{
// Every change to the entries ends here, so the table re-reads its cells and no row stays
// selected.
void updateAndDeselect (QvoTableList& table)
{
    table.getTableListBox().updateContent();
    table.getTableListBox().deselectAllRows();
}
}

MidiMapPage::MidiMapPage (PluginUI& s, QvoDialogWindow& d, juce::Component& overlay, QvoMidiMapManager* m)
    : surface (s), dialog (d), overlayParent (overlay), map (m)
{
}

void MidiMapPage::refresh()
{
    // Looked up again on each refresh, because a rebuilt surface brings a new table; the old
    // selection is dropped with it.
    table = surface.getTableList ("table_MidiMap");
    selectedRow = -1;

    // Without a table or map, no callbacks are installed. table may then be null, and the other
    // methods check for that.
    if (table == nullptr || map == nullptr)
        return;

    auto& list = *table;
    auto* entries = map;

    list.getCellText = [entries] (int columnId, int row)
    {
        const auto entry = entries->getEntry (row);
        // A row with no entry shows empty text.
        return entry ? MidiMapCells::textOf (*entry, columnId) : juce::String();
    };

    // A text that is no number leaves the entry as it was; the map is written all the
    // same, and the cell shows the value it has.
    list.onCellEdited = [this, entries] (int columnId, int row, const juce::String& text)
    {
        entries->changeEntry (row, [&] (ControlInfo& entry) { MidiMapCells::applyText (entry, columnId, text); });
        if (table != nullptr)
            updateAndDeselect (*table);
        // Saved at once after each text edit, unlike the checkbox changes below.
        entries->save();
    };

    // One callback for each flag column from reversed to locked, inclusive. Each call makes a new
    // checkbox for one cell.
    for (int column = MidiMapCells::reversed; column <= MidiMapCells::locked; ++column)
    {
        list.setColumnCallback (column, [this, entries, column] (int row) -> juce::Component*
        {
            auto* button = new ImgToggleButton (loadEmbeddedImage ("checkmark.png"), 2, true, false);
            button->setComponentID (juce::String (row));
            // A SafePointer reads as null once the button is deleted, so a late click does
            // nothing.
            juce::Component::SafePointer<ImgToggleButton> safeButton (button);

            // The row is read back from the ID, which the table rewrites whenever it
            // shows the button in another row. The file waits for the next save.
            button->onClick = [this, entries, column, safeButton]
            {
                if (safeButton == nullptr)
                    return;
                const int buttonRow = safeButton->getComponentID().getIntValue();
                const bool on = safeButton->getToggleState();
                entries->changeEntry (buttonRow, [&] (ControlInfo& entry)
                {
                    if (auto* flag = MidiMapCells::flagOf (entry, column))
                        *flag = on;
                });
                if (table != nullptr)
                    updateAndDeselect (*table);
            };
            return button;
        });
    }

    list.onRefreshCustomComponent = [entries] (juce::Component* component, int columnId, int row, bool)
    {
        if (component == nullptr)
            return;
        // Rewrites the row ID each time the table shows this component in a row, which the click
        // handler relies on. The check state is set without a notification, so onClick does not
        // fire.
        component->setComponentID (juce::String (row));
        if (auto* button = dynamic_cast<juce::Button*> (component))
            if (auto entry = entries->getEntry (row))
                if (auto* flag = MidiMapCells::flagOf (*entry, columnId))
                    button->setToggleState (*flag, juce::dontSendNotification);
    };

    // Any negative row is stored as -1, meaning no selection.
    list.onSelectionChanged = [this] (int row) { selectedRow = row < 0 ? -1 : row; };

    // A double click on a parameter's name gives it the controller received last, once.
    list.onRowDoubleClicked = [this, entries] (int row)
    {
        entries->completeLearn (row);
        if (table != nullptr)
            updateAndDeselect (*table);
    };

    list.setNumRows (entries->getNumEntries());
    // The model is set only when it differs, so a repeated refresh does not set it again.
    if (list.getTableListBox().getModel() != &list)
        list.getTableListBox().setModel (&list);
    updateAndDeselect (list);

    // The mobile text editor is added hidden and sized to cover its whole parent.
    if (auto* editorOverlay = list.getMobileEditor())
    {
        overlayParent.addChildComponent (editorOverlay);
        editorOverlay->setBounds (overlayParent.getLocalBounds());
    }
}

void MidiMapPage::showEntries()
{
    if (table == nullptr || map == nullptr)
        return;

    // The cells keep the text they were last given until the table updates its content.
    table->setNumRows (map->getNumEntries());
    // Repaints without updating the content, so the cells keep their cached text.
    table->repaint();
}

void MidiMapPage::resetSelectedEntry()
{
    // With no row selected (-1), nothing is reset. The table is not updated here.
    if (selectedRow >= 0 && map != nullptr)
        map->resetEntry (selectedRow);
}

void MidiMapPage::askToResetAll()
{
    auto* entries = map;
    dialog.showDialog (QvoDialogWindow::confirmation, "RESET MAP?",
                       "Are you sure you want to reset the whole MIDI MAP to factory defaults?",
                       [entries] (bool ok)
                       {
                           // Cancelling leaves the map as it is.
                           if (ok && entries != nullptr)
                               entries->resetAll();
                       });
}

void MidiMapPage::startQuickLearn (const juce::String& controlId)
{
    // Two indices are used: row indexes controlInfoTable for the control's name, and entryIndex
    // indexes the map.
    const int row = findControlIndex (controlId);
    if (map == nullptr || row < 0)
        return;

    const int entryIndex = map->findEntryIndex (controlId);
    const auto entry = map->getEntry (entryIndex);
    if (! entry)
        return;

    // The dialog shows the control's name together with its current controller and channel.
    const auto text = QuickLearnText::dialogText (controlInfoTable[(size_t) row].name, entry->cc, entry->channel);
    // The learn is armed before the dialog opens, so a controller that arrives while it is showing
    // is learned.
    map->setPendingLearnEntry (true, entryIndex);

    // Dismissing the dialog cancels the learn; a learned controller closes the dialog
    // through "CloseDialog" without calling back.
    auto* entries = map;
    dialog.showDialog (QvoDialogWindow::message, QuickLearnText::title, text,
                       [entries] (bool) { entries->setPendingLearnEntry (false, -1); });
}

//==============================================================================
void MidiMapPage::useFileCommands (EditorFileDialogs& files, std::function<juce::String()> programName,
                                   std::function<void (const CommandOutcome&)> showOutcome)
{
    // A later call replaces the earlier commands.
    fileCommands.emplace (FileCommands { files, std::move (programName), std::move (showOutcome) });
}

void MidiMapPage::exportFile()
{
    if (map == nullptr || ! fileCommands)
        return;

    auto& files = fileCommands->files;
    FileChooserRequest request;
    request.title = "Export Map File";
    request.pattern = "*.xml";
    request.saving = true;
    request.startLocation = MediaFileCommands::mapExportStartLocation (files.lastUserDirectory, fileCommands->programName());
    files.launch (request, files.lastUserDirectory, "lastUserDirectory",
                  [this] (const juce::Array<juce::File>& chosen)
                  {
                      // The outcome is shown whether the export succeeded or failed.
                      fileCommands->showOutcome (MediaFileCommands::exportMidiMap (*map, chosen.getFirst()));
                  });
}

void MidiMapPage::importFile()
{
    if (map == nullptr || ! fileCommands)
        return;

    auto& files = fileCommands->files;
    FileChooserRequest request;
    request.title = "Import Map File";
    request.pattern = "*.xml";
    request.startLocation = ChooserLocations::startFolder (files.lastUserDirectory);
    files.launch (request, files.lastUserDirectory, "lastUserDirectory",
                  [this] (const juce::Array<juce::File>& chosen)
                  {
                      const auto outcome = MediaFileCommands::importMidiMap (*map, chosen.getFirst());
                      // An outcome that needs a dialog is shown. Otherwise the table is rebuilt,
                      // so it lists the imported entries.
                      if (outcome.showsDialog())
                          fileCommands->showOutcome (outcome);
                      else
                          refresh();
                  });
}

void MidiMapPage::handle (const ControlDispatch::Decision& decision)
{
    using ControlDispatch::Action;

    switch (decision.action)
    {
        // Other actions are left to the other pages and ignored here.
        case Action::midiMapResetSelected: resetSelectedEntry(); break;
        case Action::midiMapResetAll:      askToResetAll(); break;
        case Action::midiMapExport:        exportFile(); break;
        case Action::midiMapImport:        importFile(); break;
        default:                           break;
    }
}
