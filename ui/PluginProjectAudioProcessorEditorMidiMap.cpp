// The MIDI map table, quick MIDI learn, the drawbar preset icons and the sub-preset lists.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "core/ControlTable.h"
#include "processor/PluginProcessor.h"
#include "processor/QvoMidiMapManager.h"
#include "processor/SubPresets.h"
#include "ui/editor/DrawbarRegistrationView.h"
#include "ui/editor/LoadEmbeddedImage.h"
#include "ui/editor/MidiMapCells.h"
#include "ui/editor/PopupListWidth.h"
#include "ui/editor/QuickLearnText.h"
#include "ui/editor/SubPresetNaming.h"
#include "ui/layout/PluginUI.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

#include <optional>

//==============================================================================
// The table works on the map's live entries. The audio thread reads them (and writes
// the learn capture) under the map's entry lock, so every read and write here is a
// short copy under that lock; a reset may replace the entries, so a row is looked up
// again each time.

namespace
{
/** A copy of an entry, or nothing for a row the map does not have. */
std::optional<ControlInfo> readEntry (const QvoMidiMapManager& map, int row)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    if (! juce::isPositiveAndBelow (row, map.entries.size()))
        return std::nullopt;
    return *map.entries[row];
}

/** Changes an entry in place under the lock. */
template <typename Change>
void changeEntry (QvoMidiMapManager& map, int row, Change&& change)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    if (juce::isPositiveAndBelow (row, map.entries.size()))
        change (*map.entries[row]);
}

void updateAndDeselect (QvoTableList& table)
{
    table.getTableListBox().updateContent();
    table.getTableListBox().deselectAllRows();
}
}

void PluginProjectAudioProcessorEditor::refreshMidiMapTable()
{
    midiMapTable = surface != nullptr ? surface->getTableList ("table_MidiMap") : nullptr;
    selectedMidiMapRow = -1;

    auto* map = audioProcessor.midiMapManager.get();
    if (midiMapTable == nullptr || map == nullptr)
        return;

    auto& table = *midiMapTable;

    table.getCellText = [map] (int columnId, int row)
    {
        const auto entry = readEntry (*map, row);
        return entry ? MidiMapCells::textOf (*entry, columnId) : juce::String();
    };

    // A text that is no number leaves the entry as it was; the map is written all the
    // same, and the cell shows the value it has.
    table.onCellEdited = [this, map] (int columnId, int row, const juce::String& text)
    {
        changeEntry (*map, row, [&] (ControlInfo& entry) { MidiMapCells::applyText (entry, columnId, text); });
        if (midiMapTable != nullptr)
            updateAndDeselect (*midiMapTable);
        map->save();
    };

    for (int column = MidiMapCells::reversed; column <= MidiMapCells::locked; ++column)
    {
        table.setColumnCallback (column, [this, map, column] (int row) -> juce::Component*
        {
            auto* button = new ImgToggleButton (loadEmbeddedImage ("checkmark.png"), 2, true, false);
            button->setComponentID (juce::String (row));
            juce::Component::SafePointer<ImgToggleButton> safeButton (button);

            // The row is read back from the ID, which the table rewrites whenever it
            // shows the button in another row. The file waits for the next save.
            button->onClick = [this, map, column, safeButton]
            {
                if (safeButton == nullptr)
                    return;
                const int buttonRow = safeButton->getComponentID().getIntValue();
                const bool on = safeButton->getToggleState();
                changeEntry (*map, buttonRow, [&] (ControlInfo& entry)
                {
                    if (auto* flag = MidiMapCells::flagOf (entry, column))
                        *flag = on;
                });
                if (midiMapTable != nullptr)
                    updateAndDeselect (*midiMapTable);
            };
            return button;
        });
    }

    table.onRefreshCustomComponent = [map] (juce::Component* component, int columnId, int row, bool)
    {
        if (component == nullptr)
            return;
        component->setComponentID (juce::String (row));
        if (auto* button = dynamic_cast<juce::Button*> (component))
            if (auto entry = readEntry (*map, row))
                if (auto* flag = MidiMapCells::flagOf (*entry, columnId))
                    button->setToggleState (*flag, juce::dontSendNotification);
    };

    table.onSelectionChanged = [this] (int row) { selectedMidiMapRow = row < 0 ? -1 : row; };

    // A double click on a parameter's name gives it the controller received last, once.
    table.onRowDoubleClicked = [this, map] (int row)
    {
        map->completeLearn (row);
        if (midiMapTable != nullptr)
            updateAndDeselect (*midiMapTable);
    };

    int numEntries = 0;
    {
        const juce::SpinLock::ScopedLockType lock (map->entriesLock);
        numEntries = map->entries.size();
    }
    table.setNumRows (numEntries);
    if (table.getTableListBox().getModel() != &table)
        table.getTableListBox().setModel (&table);
    updateAndDeselect (table);

    if (auto* overlay = table.getMobileEditor())
    {
        addChildComponent (overlay);
        overlay->setBounds (getLocalBounds());
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::startQuickMidiLearn (const juce::String& controlId)
{
    auto* map = audioProcessor.midiMapManager.get();
    const int row = findControlIndex (controlId);
    if (map == nullptr || row < 0 || dialogWindow == nullptr)
        return;

    const int entryIndex = map->findEntryIndex (controlId);
    const auto entry = readEntry (*map, entryIndex);
    if (! entry)
        return;

    const auto text = QuickLearnText::dialogText (controlInfoTable[(size_t) row].name, entry->cc, entry->channel);
    map->setPendingLearnEntry (true, entryIndex);

    // Dismissing the dialog cancels the learn; a learned controller closes the dialog
    // through "CloseDialog" without calling back.
    dialogWindow->showDialog (QvoDialogWindow::message, QuickLearnText::title, text,
                              [map] (bool) { map->setPendingLearnEntry (false, -1); });
}

//==============================================================================
void PluginProjectAudioProcessorEditor::storeDrawbarPreset (bool lowerManual, int preset)
{
    // Saving the keys asks for new icons.
    audioProcessor.storeDrawbarPreset (lowerManual, preset);
}

void PluginProjectAudioProcessorEditor::refreshDrawbarPresetIcons()
{
    auto* panel = surface != nullptr ? surface->getPanel ("panel_main") : nullptr;
    if (panel == nullptr)
        return;

    upperPresetIcons.clear();
    lowerPresetIcons.clear();

    auto makeIcon = [this, panel] (bool lower, int preset) -> juce::Component*
    {
        auto* icon = new DrawbarRegistrationView();
        panel->addAndMakeVisible (icon);

        // Even a drawbar pushed in shows a tenth of a bar.
        const auto drawbars = audioProcessor.getDrawbarPreset (lower ? 1 : 0, preset);
        for (int d = 0; d < 9; ++d)
            icon->values[(size_t) d] = 0.9f * drawbars[(size_t) d] + 0.1f;

        icon->setBounds ((lower ? 582 : 90) + 36 * (preset - 1), 490, 27, 21);
        icon->repaint();

        icon->onClick = [this, lower, preset] (const juce::MouseEvent&)
        {
            const juce::String manualName = lower ? "Lower" : "Upper";
            dialogWindow->showDialog (QvoDialogWindow::confirmation,
                                      lower ? "STORE LOWER PRESET?" : "STORE UPPER PRESET?",
                                      "Store " + manualName + " B registration to preset n. " + juce::String (preset) + " ",
                                      [this, lower, preset] (bool confirmed)
                                      {
                                          if (confirmed)
                                              storeDrawbarPreset (lower, preset);
                                      });
        };
        return icon;
    };

    for (int preset = 1; preset <= 9; ++preset)
    {
        upperPresetIcons.add (makeIcon (false, preset));
        lowerPresetIcons.add (makeIcon (true, preset));
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::refreshSubPresetLists()
{
    auto* panel = surface != nullptr ? surface->getPanel ("panel_edit_effects") : nullptr;
    if (panel == nullptr)
        return;

    const std::pair<const char*, const char*> lists[] {
        { "cmb_SubPreset_Reverb", SubPresets::reverbFileName },
        { "cmb_SubPreset_Rotary", SubPresets::rotaryFileName },
    };

    for (const auto& [listId, fileName] : lists)
    {
        auto* box = dynamic_cast<QvoCustomComboBox*> (surface->findComponent (listId, panel, 0));
        if (box == nullptr)
            continue;

        const auto names = SubPresets::getSubPresetNames (audioProcessor.presetFolder, fileName);
        box->clear();
        box->addItem (SubPresets::resetName, 1);
        for (int i = 0; i < names.size(); ++i)
            box->addItem (names[i], i + 2);

        // The box is an icon; its list opens as wide as its longest name.
        if (auto* page = box->getParentComponent())
            PopupListWidth::fitToEntries (*box, page->getWidth());
    }
}

void PluginProjectAudioProcessorEditor::storeNamedSubPreset (const juce::String& name, const juce::String& controlId)
{
    switch (SubPresetNaming::check (name))
    {
        case SubPresetNaming::Verdict::ignore:
            return;

        case SubPresetNaming::Verdict::reserved:
            if (dialogWindow != nullptr)
                dialogWindow->showDialog (QvoDialogWindow::selfClosingMessage, SubPresetNaming::reservedTitle,
                                          SubPresetNaming::reservedText, nullptr);
            return;

        case SubPresetNaming::Verdict::store:
            lastSubPresetName = name;
            audioProcessor.storeSubPreset (SubPresetNaming::kindOfControl (controlId), name);
            refreshSubPresetLists();
            return;
    }
}
