// The effects page's sub-preset lists on their own, over the shipped surface: the name
// prompt offers the entry chosen or stored last, and deleting asks first.

#include "PageBench.h"

#include "processor/SubPresets.h"
#include "ui/SubPresetLists.h"
#include "widgets/QvoCustomComboBox.h"

#include <gtest/gtest.h>

using namespace PageTesting;

namespace
{
    // A page bench with its own sub-preset lists built over the bench's processor and context; the
    // constructor refreshes the lists so the combo boxes hold the stored entries before any test
    // reads them, as the first check expects "Reset" at index 0 right after construction.
    struct ListsBench : PageBench
    {
        ListsBench() { lists.refresh(); }

        // The id must name a QvoCustomComboBox inside the "panel_edit_effects" panel, since the
        // cast result is dereferenced as it is.
        QvoCustomComboBox& box (const char* listId)
        {
            return *dynamic_cast<QvoCustomComboBox*> (surface.findComponent (listId, surface.getPanel ("panel_edit_effects"), 0));
        }

        // Reads the item texts in index order from 0 to getNumItems() - 1, looking the box up
        // again on each pass, so the result shows the box as it is at the time of the call.
        juce::StringArray items (const char* listId)
        {
            juce::StringArray names;
            for (int i = 0; i < box (listId).getNumItems(); ++i)
                names.add (box (listId).getItemText (i));
            return names;
        }

        // Built from the processor and context of the base bench, which is fully constructed
        // before any member of this struct.
        SubPresetLists lists { processor, context() };
    };
}

// With nothing chosen or stored, the name prompt starts empty; after an entry is picked, or a name
// is stored, the next prompt offers that name.
TEST (SubPresetListsPage, TheNamePromptOffersTheEntryChosenOrStoredLast)
{
    ListsBench b;
    ASSERT_EQ (b.items ("cmb_SubPreset_Rotary")[0], "Reset");

    // The press goes to the lists together with the control's id, which tells them which effect's
    // list the button belongs to.
    b.lists.handle (PageBench::press ("btn_SubPreset_Add_Rotary"), "btn_SubPreset_Add_Rotary");
    ASSERT_EQ (b.prompts.size(), 1u);
    EXPECT_EQ (b.prompts.back().label, "Save Preset as: ");
    EXPECT_EQ (b.prompts.back().initialText, "");

    // Choosing an entry makes it the name offered next.
    b.box ("cmb_SubPreset_Rotary").setSelectedId (2);
    // The box's selection is set first, and then the change event is handed to the lists; the
    // lists take the offered name from that selection.
    b.lists.handle (PageBench::press ("cmb_SubPreset_Rotary", 2), "cmb_SubPreset_Rotary");
    EXPECT_EQ (b.lists.getLastName(), "Studio 147");

    // The prompt's answer stores under the typed name, in the list of the button's effect.
    b.lists.handle (PageBench::press ("btn_SubPreset_Add_Reverb"), "btn_SubPreset_Add_Reverb");
    ASSERT_EQ (b.prompts.size(), 2u);
    EXPECT_EQ (b.prompts.back().initialText, "Studio 147");
    // Calls the prompt's OK handler directly, as if the user had typed this name and confirmed it.
    b.prompts.back().onOk ("Small Chapel");
    // It is stored in the Reverb list because the Reverb add button opened the prompt, even though
    // the name offered came from the Rotary list.
    EXPECT_EQ (b.items ("cmb_SubPreset_Reverb").strings.getLast(), "Small Chapel");
    EXPECT_FALSE (b.items ("cmb_SubPreset_Rotary").contains ("Small Chapel"));
    EXPECT_EQ (b.lists.getLastName(), "Small Chapel");

    // "Reset" is refused and an empty name ignored: the offered name stays.
    b.lists.storeNamed ("Reset", "btn_SubPreset_Add_Reverb");
    // "Reset" is refused with a message shown in the bench dialog, which is hidden before the next
    // step.
    EXPECT_TRUE (b.dialog.isVisible());
    EXPECT_EQ (b.dialog.getText(), "Please type a different name.");
    b.dialog.hideDialog();
    // An empty name shows nothing and leaves the last name unchanged.
    b.lists.storeNamed ("", "btn_SubPreset_Add_Reverb");
    EXPECT_EQ (b.lists.getLastName(), "Small Chapel");
}

// Deleting refuses when nothing is selected or when "Reset" is selected, and otherwise asks before
// it removes the entry from both the box and the file.
TEST (SubPresetListsPage, DeletingAsksFirstAndRefusesResetAndNoSelection)
{
    ListsBench b;
    // Stores an entry first so that there is something to delete other than "Reset".
    b.lists.storeNamed ("Gone Soon", "btn_SubPreset_Add_Rotary");
    const int stored = b.items ("cmb_SubPreset_Rotary").indexOf ("Gone Soon");
    // Index 0 holds "Reset", so a real stored entry must sit at index 1 or later.
    ASSERT_GT (stored, 0);
    const auto press = PageBench::press ("btn_SubPreset_Del_Rotary");

    struct Case
    {
        int selectedId;
        const char* text;
    };
    // Selected ID 0 means no selection, and ID 1 is the first item, "Reset"; each refusal gets its
    // own self-closing message.
    const Case refusals[] {
        { 0, "Please select a Preset from the list." },
        { 1, "This item can't be deleted." },
    };
    for (const auto& c : refusals)
    {
        b.box ("cmb_SubPreset_Rotary").setSelectedId (c.selectedId);
        b.lists.handle (press, "btn_SubPreset_Del_Rotary");
        EXPECT_EQ (b.dialog.getType(), (int) QvoDialogWindow::selfClosingMessage) << c.text;
        EXPECT_EQ (b.dialog.getText(), c.text);
        // The dialog is hidden so that the next case reads its own text.
        b.dialog.hideDialog();
    }

    // Cancelled, then confirmed.
    for (const bool ok : { false, true })
    {
        // Selects the entry by its index plus one, which is how this test maps an index to a combo
        // ID.
        b.box ("cmb_SubPreset_Rotary").setSelectedId (stored + 1);
        b.lists.handle (press, "btn_SubPreset_Del_Rotary");
        EXPECT_EQ (b.dialog.getType(), (int) QvoDialogWindow::confirmation);
        EXPECT_EQ (b.dialog.getText(), "Delete <Gone Soon> from the list?");
        // Cancel is answered first, so the entry still exists for the confirmed pass; the entry is
        // then checked both in the box and in the list read back from the preset folder.
        b.answerDialog (ok);
        EXPECT_EQ (b.items ("cmb_SubPreset_Rotary").contains ("Gone Soon"), ! ok);
        EXPECT_EQ (SubPresets::getSubPresetNames (b.processor.presetFolder, SubPresets::rotaryFileName).contains ("Gone Soon"), ! ok);
    }
}
