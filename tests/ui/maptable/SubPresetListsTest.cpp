// The rotary and reverb sub-preset lists of the effects page: "Reset" first, then the
// names of their files; storing under a typed name, and the names that are refused.

#include "EditorOnScreen.h"

#include "core/ControlTable.h"
#include "processor/SubPresets.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoDialogWindow.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;

namespace
{
// Collects the item texts of the given combo box on the effects panel, in list order. When the id
// does not resolve to a QvoCustomComboBox on that panel, it returns an empty array, so the size
// checks below fail rather than the test stopping on a null pointer.
juce::StringArray itemsOf (EditorOnScreen& e, const char* listId)
{
    juce::StringArray items;
    auto* panel = e.surface().getPanel ("panel_edit_effects");
    auto* box = dynamic_cast<QvoCustomComboBox*> (e.surface().findComponent (listId, panel, 0));
    if (box != nullptr)
        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (box->getItemText (i));
    return items;
}
}

TEST (SubPresetLists, ResetThenTheFileNamesAndStoringUnderATypedName)
{
    EditorOnScreen e;
    const auto folder = e.processor->presetFolder;

    const auto rotary = itemsOf (e, "cmb_SubPreset_Rotary");
    const auto reverb = itemsOf (e, "cmb_SubPreset_Reverb");
    // Each list needs at least "Reset" plus the expected file names before they are compared by
    // index; out-of-range StringArray reads would otherwise just compare empty strings.
    ASSERT_GE (rotary.size(), 3);
    EXPECT_EQ (rotary[0], "Reset");
    EXPECT_EQ (rotary[1], "Studio 147");
    EXPECT_EQ (rotary[2], "Studio 122");
    ASSERT_GE (reverb.size(), 2);
    EXPECT_EQ (reverb[0], "Reset");
    // The reverb list is the names stored in the reverb file plus one for the leading "Reset"
    // entry; for example, 4 stored names must give 5 items.
    EXPECT_EQ (reverb.size(), SubPresets::getSubPresetNames (folder, SubPresets::reverbFileName).size() + 1);

    // Each case is a typed name, the add button that stores it, how many items each list must
    // gain, and whether the error dialog must appear.
    struct Case
    {
        const char* name;
        const char* addButton;
        int rotaryGrowth, reverbGrowth;
        bool refused;
    };
    // The rows run in order and build on each other. "reset" differs in case from "Reset", so it
    // is accepted and adds one rotary item. "Studio 147" already exists, so it is replaced with no
    // growth. The second "Hall Long" finds the one the row before stored. The empty name adds
    // nothing and shows no dialog.
    const Case cases[] {
        { "Reset",      "btn_SubPreset_Add_Rotary", 0, 0, true },
        { "Reset",      "btn_SubPreset_Add_Reverb", 0, 0, true },
        { "",           "btn_SubPreset_Add_Rotary", 0, 0, false },
        { "reset",      "btn_SubPreset_Add_Rotary", 1, 0, false },
        { "Studio 147", "btn_SubPreset_Add_Rotary", 0, 0, false },
        { "Hall Long",  "btn_SubPreset_Add_Reverb", 0, 1, false },
        { "Hall Long",  "btn_SubPreset_Add_Reverb", 0, 0, false },
    };

    auto& dialog = e.editor->getDialog();
    for (const auto& c : cases)
    {
        const auto what = juce::String ("\"") + c.name + "\" from " + c.addButton;
        // Sizes and file contents are taken afresh before each store so that every row checks only
        // its own effect.
        const int rotaryBefore = itemsOf (e, "cmb_SubPreset_Rotary").size();
        const int reverbBefore = itemsOf (e, "cmb_SubPreset_Reverb").size();
        const auto rotaryFile = juce::File (folder).getChildFile (SubPresets::rotaryFileName).loadFileAsString();
        const auto reverbFile = juce::File (folder).getChildFile (SubPresets::reverbFileName).loadFileAsString();

        e.editor->storeNamedSubPreset (c.name, c.addButton);

        EXPECT_EQ (itemsOf (e, "cmb_SubPreset_Rotary").size(), rotaryBefore + c.rotaryGrowth) << what;
        EXPECT_EQ (itemsOf (e, "cmb_SubPreset_Reverb").size(), reverbBefore + c.reverbGrowth) << what;
        // This is an exact match, so an accepted or empty name must not show any dialog either.
        EXPECT_EQ (dialog.isVisible(), c.refused) << what;
        if (c.refused)
        {
            EXPECT_EQ (dialog.getType(), (int) QvoDialogWindow::selfClosingMessage);
            EXPECT_EQ (dialog.getTitle(), "ERROR");
            EXPECT_EQ (dialog.getText(), "Please type a different name.");
            // The dialog is hidden and the pump runs until its fade ends, so it is invisible again
            // before the next row checks isVisible.
            dialog.hideDialog();
            MessagePump::untilFadesEnd();
        }
        // Refused and empty names must leave both sub-preset files exactly as they were read
        // before the store.
        if (c.refused || juce::String (c.name).isEmpty())
        {
            EXPECT_EQ (juce::File (folder).getChildFile (SubPresets::rotaryFileName).loadFileAsString(), rotaryFile) << what;
            EXPECT_EQ (juce::File (folder).getChildFile (SubPresets::reverbFileName).loadFileAsString(), reverbFile) << what;
        }
    }

    EXPECT_TRUE (itemsOf (e, "cmb_SubPreset_Rotary").contains ("reset"));
    EXPECT_FALSE (itemsOf (e, "cmb_SubPreset_Rotary").contains ("Hall Long"));
    EXPECT_EQ (itemsOf (e, "cmb_SubPreset_Reverb").strings.getLast(), "Hall Long");
    EXPECT_TRUE (SubPresets::getSubPresetNames (folder, SubPresets::reverbFileName).contains ("Hall Long"));
    // "Studio 147" was stored again above; "Studio 122" still at index 2 shows that replacing did
    // not reorder the list.
    EXPECT_EQ (itemsOf (e, "cmb_SubPreset_Rotary")[2], "Studio 122") << "a replaced sub-preset keeps its place";

    // A stored sub-preset holds the settings of the moment.
    auto* ambience = e.processor->getParameters()[findControlIndex ("sld_RotaryAmbience")];
    ASSERT_NE (ambience, nullptr);
    // The value is stored at 0.25 and then moved to 0.75, so only the stored sub-preset can bring
    // back 0.25 when "reset" is applied. The 1e-3 tolerance allows for the float round trip.
    ambience->setValueNotifyingHost (0.25f);
    e.editor->storeNamedSubPreset ("reset", "btn_SubPreset_Add_Rotary");
    ambience->setValueNotifyingHost (0.75f);
    e.processor->applySubPreset (SubPresets::rotary, "reset");
    EXPECT_NEAR (ambience->getValue(), 0.25f, 1.0e-3f);
}
