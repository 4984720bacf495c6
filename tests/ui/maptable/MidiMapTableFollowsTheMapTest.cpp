// The MIDI map table shows the map as it is after every change made away from its cells:
// a quick learn captured on the audio thread, an imported map file, and the two resets.
// What is checked is the text the table's cells show, not what they would read now. The
// learned controller and the imported map are in the map file at once.

#include "EditorOnScreen.h"

#include "support/FileDialogs.h"
#include "support/TestOutput.h"
#include "ui/MidiMapPage.h"
#include "ui/editor/MidiMapCells.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;
using MapTableTest::sendControllerFromAudioThread;

namespace
{
/** The text a cell of the table shows on screen. */
juce::String shownCell (QvoTableList& table, int column, int row)
{
    auto* label = dynamic_cast<juce::Label*> (table.getTableListBox().getCellComponent (column, row));
    return label != nullptr ? label->getText() : juce::String ("<no cell>");
}

/** A row's controller and channel as the table shows them, as "CC/channel". */
juce::String shownAssignment (QvoTableList& table, int row)
{
    return shownCell (table, MidiMapCells::controller, row) + "/" + shownCell (table, MidiMapCells::channel, row);
}

/** Chooses a file in the file dialog once it is open, as a user types its name there. */
bool chooseFile (const juce::File& file)
{
    if (! MessagePump::until ([] { return FileDialogs::openNow() != nullptr; })
        || ! FileDialogs::confirm (*FileDialogs::openNow(), file))
        return false;

    return MessagePump::until ([] { return FileDialogs::openNow() == nullptr; }) && MessagePump::drain (3);
}

/** The map's own document with some entries given other controllers and channels. */
juce::String mapWith (QvoMidiMapManager& map, std::initializer_list<std::tuple<const char*, int, int>> changes)
{
    auto xml = juce::parseXML (map.createXml());
    for (const auto& [id, cc, channel] : changes)
        if (auto* param = xml != nullptr ? xml->getChildByAttribute ("ID", id) : nullptr)
        {
            param->setAttribute ("CC", cc);
            param->setAttribute ("Channel", channel);
        }
    return xml != nullptr ? xml->toString() : juce::String();
}

bool dialogCloses (QvoDialogWindow& dialog)
{
    return MessagePump::until ([&dialog] { return ! dialog.isVisible(); });
}
} // namespace

TEST (MidiMapTable, ShowsAControllerLearnedByARightClick)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    const int treble = e.map().findEntryIndex ("sld_Treble");
    ASSERT_GE (treble, 0);
    EXPECT_EQ (shownAssignment (*table, treble), "10/OMNI") << "the shipped default";

    // Right-click TREBLE on the main page and move controller 20.
    e.showPanel ("panel_main");
    auto* knob = e.surface().findPanelChild ("sld_Treble");
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->isShowing());
    e.rightClick (*knob);
    auto& dialog = e.editor->getDialog();
    ASSERT_TRUE (dialog.isVisible());
    sendControllerFromAudioThread (*e.processor, 1, 20, 64);
    ASSERT_TRUE (dialogCloses (dialog));

    auto file = juce::parseXML (e.map().getMapFile());
    ASSERT_NE (file, nullptr);
    auto* written = file->getChildByAttribute ("ID", "sld_Treble");
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getIntAttribute ("CC"), 20) << "the map file holds the learned controller";

    // The table, opened again, shows what the file holds.
    e.showPanel ("panel_settings");
    EXPECT_EQ (shownAssignment (*table, treble), "20/1");
    EXPECT_EQ (shownCell (*table, MidiMapCells::controller, e.map().findEntryIndex ("sld_Volume")), "7") << "only that row";

    // The picture once the dialog has faded and the bubble of the press has gone.
    MessagePump::until ([&] { return ! e.editor->getValueBubble()->isVisible(); });
    MessagePump::untilFadesEnd();
    TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "maptable",
                          "settings_map_table_after_learn.png");
}

TEST (MidiMapTable, ShowsAnImportedMapAndTheResets)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    auto& map = e.map();
    const int volume = map.findEntryIndex ("sld_Volume");
    const int treble = map.findEntryIndex ("sld_Treble");
    EXPECT_EQ (shownAssignment (*table, volume), "7/OMNI");
    EXPECT_EQ (shownAssignment (*table, treble), "10/OMNI");

    const auto folder = juce::File (SettingsLocation::settingsFolderPath()).getChildFile ("maps");
    ASSERT_TRUE (folder.createDirectory());
    const auto imported = folder.getChildFile ("live rig.xml");
    ASSERT_TRUE (imported.replaceWithText (mapWith (map, { { "sld_Volume", 34, 2 }, { "sld_Treble", 33, 4 } })));

    // IMPORT, and the file chosen in its dialog.
    auto* importButton = e.surface().findPanelChild ("btn_MidiMap_Import");
    ASSERT_NE (importButton, nullptr);
    e.click (*importButton);
    ASSERT_TRUE (chooseFile (imported));
    EXPECT_FALSE (e.editor->getDialog().isVisible()) << "a map that reads shows no message";
    EXPECT_EQ (shownAssignment (*table, volume), "34/2");
    EXPECT_EQ (shownAssignment (*table, treble), "33/4");

    // The map file holds the import at once, not only once the program ends: a crash
    // in between would lose it.
    const auto written = juce::parseXML (map.getMapFile());
    ASSERT_NE (written, nullptr) << "the map file was not written";
    for (const auto& [id, expected] : { std::pair { "sld_Volume", "34/2" }, std::pair { "sld_Treble", "33/4" } })
    {
        const auto* param = written->getChildByAttribute ("ID", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getStringAttribute ("CC") + "/" + param->getStringAttribute ("Channel"), expected) << id;
    }

    // RESET SELECTED on TREBLE's row.
    auto& list = table->getTableListBox();
    e.click (e.editor->getLocalPoint (&list, list.getCellPosition (MidiMapCells::parameter, treble, true).getCentre().toFloat()));
    ASSERT_EQ (e.editor->getMidiMapPage()->getSelectedRow(), treble);
    auto* resetSelected = e.surface().findPanelChild ("btn_MidiMap_ResetSelected");
    ASSERT_NE (resetSelected, nullptr);
    e.click (*resetSelected);
    MessagePump::drain (3);
    EXPECT_EQ (shownAssignment (*table, treble), "10/OMNI");
    EXPECT_EQ (shownAssignment (*table, volume), "34/2") << "only the selected row";

    // RESET ALL, answered with OK.
    auto* resetAll = e.surface().findPanelChild ("btn_MidiMap_ResetAll");
    ASSERT_NE (resetAll, nullptr);
    e.click (*resetAll);
    auto& dialog = e.editor->getDialog();
    ASSERT_TRUE (dialog.isVisible());
    e.click (dialog.getOkButton());
    MessagePump::drain (3);
    EXPECT_EQ (shownAssignment (*table, volume), "7/OMNI");
    EXPECT_EQ (shownAssignment (*table, treble), "10/OMNI");
}
