/*
 * Fills the effects page's reverb and rotary sub-preset boxes and carries out the add, delete and
 * choose actions on them. handle routes each action to its method, and the control ID's ending
 * picks the list kind and its box, which is looked for inside the effects panel only. Reading,
 * storing and deleting presets go through the processor, and every store or delete is followed by
 * refresh so the boxes match the folder again. lastName follows the latest chosen or stored name
 * and is what the next prompt offers.
 */
#include "ui/SubPresetLists.h"

#include "processor/PluginProcessor.h"
#include "processor/SubPresets.h"
#include "ui/editor/PopupListWidth.h"
#include "ui/editor/SubPresetNaming.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

using ControlDispatch::Action;

namespace
{
    constexpr const char* effectsPanel = "panel_edit_effects";

    struct SubPresetKind
    {
        // -1 marks a control ID that names neither list; deleteSelected and chooseSelected return
        // on it.
        int kind = -1;
        const char* choiceBoxId = nullptr;
    };

    SubPresetKind subPresetKindOf (const juce::String& controlId)
    {
        if (controlId.endsWith ("Rotary"))
            return { SubPresets::rotary, "cmb_SubPreset_Rotary" };
        if (controlId.endsWith ("Reverb"))
            return { SubPresets::reverb, "cmb_SubPreset_Reverb" };
        return {};
    }

    juce::String selectedItemText (QvoCustomComboBox& box)
    {
        // Item IDs are the list index plus one, as refresh assigns them, so an ID of 3 reads index
        // 2; with nothing selected the ID is 0 and index -1 gives an empty text.
        return box.getItemText (box.getSelectedId() - 1);
    }

    QvoCustomComboBox* findChoiceBox (PluginUI* surface, const char* id)
    {
        auto* panel = surface != nullptr ? surface->getPanel (effectsPanel) : nullptr;
        return panel != nullptr ? dynamic_cast<QvoCustomComboBox*> (surface->findComponent (id, panel, 0)) : nullptr;
    }
}

SubPresetLists::SubPresetLists (PluginProjectAudioProcessor& p, EditorPageContext c) : processor (p), context (std::move (c)) {}

void SubPresetLists::handle (const ControlDispatch::Decision& decision, const juce::String& controlId)
{
    if (decision.action == Action::subPresetAddPrompt)
        askName (controlId);
    else if (decision.action == Action::subPresetDelete)
        deleteSelected (controlId);
    else if (decision.action == Action::subPresetChoose)
        chooseSelected (controlId);
}

void SubPresetLists::refresh()
{
    auto* surface = context.surface();
    auto* panel = surface != nullptr ? surface->getPanel (effectsPanel) : nullptr;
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

        const auto names = SubPresets::getSubPresetNames (processor.presetFolder, fileName);
        box->clear();
        // Reset always takes ID 1 and the stored names follow from ID 2, which keeps every ID one
        // above its index for selectedItemText.
        box->addItem (SubPresets::resetName, 1);
        for (int i = 0; i < names.size(); ++i)
            box->addItem (names[i], i + 2);

        // The box is an icon; its list opens as wide as its longest name.
        if (auto* page = box->getParentComponent())
            PopupListWidth::fitToEntries (*box, page->getWidth());
    }
}

void SubPresetLists::askName (const juce::String& controlId)
{
    // The prompt starts out holding lastName; the typed name is passed on together with the
    // control ID so storeNamed knows which effect to store.
    context.showTextPrompt (juce::Colour (0xF0242420u), "Save Preset as: ", lastName, 560, 0, {},
                            [this, controlId] (const juce::String& name) { storeNamed (name, controlId); });
}

void SubPresetLists::storeNamed (const juce::String& name, const juce::String& controlId)
{
    switch (SubPresetNaming::check (name))
    {
        case SubPresetNaming::Verdict::ignore:
            return;

        case SubPresetNaming::Verdict::reserved:
            if (auto* dialog = context.dialog())
                dialog->showDialog (QvoDialogWindow::selfClosingMessage, SubPresetNaming::reservedTitle,
                                    SubPresetNaming::reservedText, nullptr);
            return;

        case SubPresetNaming::Verdict::store:
            lastName = name;
            // Only a name the check accepts becomes lastName, before the store and the refilling
            // of both boxes.
            processor.storeSubPreset (SubPresetNaming::kindOfControl (controlId), name);
            refresh();
            return;
    }
}

void SubPresetLists::deleteSelected (const juce::String& controlId)
{
    const auto kind = subPresetKindOf (controlId);
    if (kind.kind < 0)
        return;
    auto* box = findChoiceBox (context.surface(), kind.choiceBoxId);
    auto* dialog = context.dialog();
    if (box == nullptr || dialog == nullptr)
        return;

    const auto name = selectedItemText (*box);
    if (name.isEmpty())
    {
        dialog->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "Please select a Preset from the list.", nullptr);
        return;
    }
    if (name == SubPresets::resetName)
    {
        dialog->showDialog (QvoDialogWindow::selfClosingMessage, "ERROR", "This item can't be deleted.", nullptr);
        return;
    }

    // The name and list kind are copied into the handler, so the deletion acts on what was
    // selected when asked even if the box changes before the answer.
    dialog->showDialog (QvoDialogWindow::confirmation, "ARE YOU SURE?", "Delete <" + name + "> from the list?",
                        [this, name, kindOfList = kind.kind] (bool ok)
                        {
                            if (! ok)
                                return;
                            processor.deleteSubPreset (kindOfList, name);
                            refresh();
                        });
}

void SubPresetLists::chooseSelected (const juce::String& controlId)
{
    const auto kind = subPresetKindOf (controlId);
    if (kind.kind < 0)
        return;
    auto* box = findChoiceBox (context.surface(), kind.choiceBoxId);
    if (box == nullptr)
        return;

    const auto name = selectedItemText (*box);
    // The Reset entry is passed to the processor like any other name and becomes lastName too.
    processor.applySubPreset (kind.kind, name);
    lastName = name;
}
