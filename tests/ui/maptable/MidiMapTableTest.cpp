// The MIDI map table of the settings page: typed cells and their limits, the check
// buttons, and the double click that gives a parameter the controller received last,
// all through the open editor and the processor's live map.

#include "EditorOnScreen.h"

#include "support/TestOutput.h"
#include "ui/editor/MidiMapCells.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoTableList.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;
using MapTableTest::sendControllerFromAudioThread;

namespace
{
// Returns a copy of the row's entry taken under the map's spin lock, so every field read belongs
// to one moment even while the audio thread may be writing the map.
ControlInfo entryAt (QvoMidiMapManager& map, int row)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    return *map.entries[row];
}

// Writes controller, channel and range under the lock; the typed-cell test uses it to put the row
// back to 7, 0, 10, 100 before each case.
void setEntry (QvoMidiMapManager& map, int row, int cc, int channel, int min, int max)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    auto& e = *map.entries[row];
    e.cc = cc;
    e.channel = channel;
    e.midiMin = min;
    e.midiMax = max;
}

// A snapshot of every entry as tuples in map order (cc, channel, min, max, reversed, latched,
// locked); two snapshots compare equal only if no field of any row differs, and indices 4 to 6 are
// the three flags.
struct MapEntries
{
    std::vector<std::tuple<int, int, int, int, bool, bool, bool>> fields;

    explicit MapEntries (QvoMidiMapManager& map)
    {
        const juce::SpinLock::ScopedLockType lock (map.entriesLock);
        for (auto* e : map.entries)
            fields.emplace_back (e->cc, e->channel, e->midiMin, e->midiMax, e->reversed, e->latched, e->locked);
    }
};
}

// Edits go straight through onCellEdited, so each case checks only how typed text is read and held
// to the map's limits; typing on screen is covered by the last test.
TEST (MidiMapTable, TypedCellsAreKeptToWhatTheMapCanUse)
{
    EditorOnScreen e;
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    auto& map = e.map();
    // One table row per map entry; more than 100 entries means the full shipped map is loaded and
    // not an empty one.
    ASSERT_EQ (table->getNumRows(), map.entries.size());
    ASSERT_GT (map.entries.size(), 100);

    const int row = map.findEntryIndex ("sld_Volume");
    ASSERT_GE (row, 0);
    EXPECT_EQ (table->getCellText (MidiMapCells::parameter, row), "Volume");
    EXPECT_EQ (table->getCellText (MidiMapCells::controller, row), "7") << "the shipped default";
    EXPECT_EQ (table->getCellText (MidiMapCells::channel, row), "OMNI");
    // The flag columns hold check buttons, so their cell text is empty.
    EXPECT_EQ (table->getCellText (MidiMapCells::locked, row), "") << "the flags are check buttons";

    using C = MidiMapCells::Column;
    struct Case
    {
        C column;
        const char* typed;
        int cc, channel, min, max;   // the entry after the edit; it starts as 7, 0, 10, 100
        const char* shown;
    };
    // Worked limits from these cases: "300" becomes 127, "-7", "" and any form of "off" become -1
    // shown as OFF, text with no number such as "abc" leaves 7, a minimum of 120 is held to the
    // maximum 100, a maximum of 5 is held to the minimum 10, and a channel of 20 becomes 16 while
    // 0 or less gives OMNI.
    const Case cases[] {
        { C::controller, "off",  -1,  0, 10, 100, "OFF" },
        { C::controller, "OFF",  -1,  0, 10, 100, "OFF" },
        { C::controller, "Off!", -1,  0, 10, 100, "OFF" },
        { C::controller, "-1",   -1,  0, 10, 100, "OFF" },
        { C::controller, "300",  127, 0, 10, 100, "127" },
        { C::controller, "-7",   -1,  0, 10, 100, "OFF" },
        { C::controller, "",     -1,  0, 10, 100, "OFF" },
        { C::controller, "74",   74,  0, 10, 100, "74" },
        { C::controller, "0",    0,   0, 10, 100, "0" },
        { C::controller, "abc",  7,   0, 10, 100, "7" },
        { C::controller, "7 4",  7,   0, 10, 100, "7" },
        { C::channel,    "0",    7,   0, 10, 100, "OMNI" },
        { C::channel,    "-4",   7,   0, 10, 100, "OMNI" },
        { C::channel,    "20",   7,  16, 10, 100, "16" },
        { C::channel,    "5",    7,   5, 10, 100, "5" },
        { C::channel,    "off",  7,   0, 10, 100, "OMNI" },
        { C::minimum,    "120",  7,   0, 100, 100, "100" },
        { C::minimum,    "-3",   7,   0, 0, 100, "0" },
        { C::minimum,    "55",   7,   0, 55, 100, "55" },
        { C::minimum,    "x1",   7,   0, 10, 100, "10" },
        { C::maximum,    "5",    7,   0, 10, 10, "10" },
        { C::maximum,    "200",  7,   0, 10, 127, "127" },
        { C::maximum,    "64",   7,   0, 10, 64, "64" },
        { C::maximum,    "OFF",  7,   0, 10, 10, "10" },
    };

    // The file is deleted before each edit so that finding it afterwards proves that this edit,
    // even a refused one, wrote it.
    const auto mapFile = map.getMapFile();
    for (const auto& c : cases)
    {
        setEntry (map, row, 7, 0, 10, 100);
        mapFile.deleteFile();

        table->onCellEdited (c.column, row, c.typed);

        const auto entry = entryAt (map, row);
        // Names the column and the typed text in every failure message, since one loop runs all
        // the cases.
        const auto what = juce::String ("column ") + juce::String ((int) c.column) + " typed \"" + c.typed + "\"";
        EXPECT_EQ (entry.cc, c.cc) << what;
        EXPECT_EQ (entry.channel, c.channel) << what;
        EXPECT_EQ (entry.midiMin, c.min) << what;
        EXPECT_EQ (entry.midiMax, c.max) << what;
        EXPECT_EQ (table->getCellText (c.column, row), c.shown) << what;
        EXPECT_TRUE (mapFile.existsAsFile()) << what << ": every edit writes the map, a refused one too";
    }

    // What was written is what the next map reads.
    setEntry (map, row, 7, 0, 10, 100);
    // Two edits in a row; the file read afterwards must hold both, so the second write carries the
    // first change along with it.
    table->onCellEdited (C::controller, row, "21");
    table->onCellEdited (C::channel, row, "9");
    const auto xml = juce::parseXML (mapFile);
    ASSERT_NE (xml, nullptr);
    auto* param = xml->getChildByAttribute ("ID", "sld_Volume");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getIntAttribute ("CC"), 21);
    EXPECT_EQ (param->getIntAttribute ("Channel"), 9);
}

TEST (MidiMapTable, CheckButtonsSetTheFlagsAtOnceAndWaitForTheNextSave)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    auto& map = e.map();
    // Saving first makes before the file as it stands with every flag still clear, so any write
    // caused by a click would show as a difference.
    map.save();
    const auto before = map.getMapFile().loadFileAsString();

    // A pointer to the bool member lets one loop check three different flags of ControlInfo.
    struct Case { MidiMapCells::Column column; int row; bool ControlInfo::* flag; };
    for (auto c : { Case { MidiMapCells::locked, 0, &ControlInfo::locked },
                    Case { MidiMapCells::reversed, 2, &ControlInfo::reversed },
                    Case { MidiMapCells::latched, 1, &ControlInfo::latched } })
    {
        auto* button = dynamic_cast<ImgToggleButton*> (table->getTableListBox().getCellComponent (c.column, c.row));
        ASSERT_NE (button, nullptr) << c.column;
        // The button's component ID carries its row number.
        EXPECT_EQ (button->getComponentID(), juce::String (c.row));
        // Each flag starts clear, so the click's effect can be seen.
        EXPECT_FALSE (entryAt (map, c.row).*c.flag);

        e.click (*button);
        EXPECT_TRUE (entryAt (map, c.row).*c.flag) << "column " << c.column << " row " << c.row;
        EXPECT_EQ (map.getMapFile().loadFileAsString(), before) << "the file waits for the next save";

        // The table shows the flag from the entry, also after the table is rebuilt.
        e.editor->actionListenerCallback ("RefreshMidiMap");
        MessagePump::drain (3);
        // The cell is looked up again rather than reusing button, because the rebuild may have
        // replaced the cell's component.
        auto* shown = dynamic_cast<ImgToggleButton*> (table->getTableListBox().getCellComponent (c.column, c.row));
        ASSERT_NE (shown, nullptr);
        EXPECT_TRUE (shown->getToggleState());
    }

    // Only those three flags of those three entries changed.
    int flagsOn = 0;
    // Counts every flag set in the whole map: 3 means the clicks set their own flags and touched
    // no other row.
    for (auto& f : MapEntries (map).fields)
        flagsOn += (int) std::get<4> (f) + (int) std::get<5> (f) + (int) std::get<6> (f);
    EXPECT_EQ (flagsOn, 3);

    auto* button = dynamic_cast<ImgToggleButton*> (table->getTableListBox().getCellComponent (MidiMapCells::locked, 0));
    ASSERT_NE (button, nullptr);
    e.click (*button);
    EXPECT_FALSE (entryAt (map, 0).locked) << "a second click clears the flag";

    TestOutput::writePng (e.editor->createComponentSnapshot (e.editor->getLocalBounds()), "maptable", "settings_map_table.png");
}

TEST (MidiMapTable, DoubleClickOnANameAssignsTheControllerReceivedLastOnce)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    auto& map = e.map();
    auto& list = table->getTableListBox();

    // The cell centre is converted from the list's coordinates to the editor's, since the clicks
    // are given in editor coordinates.
    auto nameCell = [&] (int row)
    {
        return e.editor->getLocalPoint (&list, list.getCellPosition (MidiMapCells::parameter, row, true).getCentre().toFloat());
    };

    // Snapshot before any controller arrives, so the first double click can be shown to change
    // nothing at all.
    const MapEntries untouched (map);
    e.doubleClick (nameCell (2));
    EXPECT_EQ (MapEntries (map).fields, untouched.fields) << "nothing received yet: nothing assigned";

    // Channel 3, controller 74, sent on the audio thread; draining lets the messages it posts
    // reach the editor before the next double click.
    sendControllerFromAudioThread (*e.processor, 3, 74, 90);
    MessagePump::drain (3);
    map.getMapFile().deleteFile();

    e.doubleClick (nameCell (2));
    const auto assigned = entryAt (map, 2);
    EXPECT_EQ (assigned.cc, 74);
    EXPECT_EQ (assigned.channel, 3);
    EXPECT_EQ (table->getCellText (MidiMapCells::controller, 2), "74");
    EXPECT_EQ (table->getCellText (MidiMapCells::channel, 2), "3");
    EXPECT_TRUE (map.getMapFile().existsAsFile()) << "an assignment saves the map";

    // The only expected difference is row 2 taking controller 74 on channel 3; every other field
    // of every row must match.
    auto after = MapEntries (map).fields;
    auto expected = untouched.fields;
    std::get<0> (expected[2]) = 74;
    std::get<1> (expected[2]) = 3;
    EXPECT_EQ (after, expected) << "that row and only that row";

    // The controller was used up: a second double click assigns nothing.
    e.doubleClick (nameCell (4));
    // The received controller is consumed by the first assignment, so double-clicking row 4
    // changes nothing and leaves no row selected.
    EXPECT_EQ (MapEntries (map).fields, expected);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
}

TEST (MidiMapTable, ACellTypedOnScreenChangesItsEntry)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* table = e.surface().getTableList ("table_MidiMap");
    ASSERT_NE (table, nullptr);
    auto& list = table->getTableListBox();
    const int row = e.map().findEntryIndex ("sld_Volume");

    auto* cell = dynamic_cast<juce::Label*> (list.getCellComponent (MidiMapCells::controller, row));
    ASSERT_NE (cell, nullptr);
    // A double click on the controller label starts editing; the wait lets the overlay's fade-in
    // finish.
    e.doubleClick (e.centreOf (*cell));
    MessagePump::untilFadesEnd();

    // The full-window overlay takes the text, its prompt naming the parameter of the row.
    EXPECT_EQ (cell->getCurrentTextEditor(), nullptr);
    auto* overlay = table->getMobileEditor();
    ASSERT_NE (overlay, nullptr);
    ASSERT_TRUE (overlay->isVisible()) << "a double click opens the overlay for typing";
    EXPECT_EQ (overlay->getParentComponent(), e.editor.get());
    // The prompt is the row's parameter name followed by " - CC: ", and the check below guards
    // against an empty name making that match trivially.
    EXPECT_EQ (overlay->getPromptLabel().getText(), table->getCellText (MidiMapCells::parameter, row) + " - CC: ");
    EXPECT_TRUE (table->getCellText (MidiMapCells::parameter, row).isNotEmpty());
    // The field opens holding the value the cell shows now.
    EXPECT_EQ (overlay->getTextField().getText(), table->getCellText (MidiMapCells::controller, row));
    overlay->getTextField().setText ("Off", true);
    // Return commits the text; the overlay then hides and the editor's posted messages are drained
    // before the entry is read.
    overlay->getTextField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    MessagePump::until ([&] { return ! overlay->isVisible(); });
    MessagePump::drain (3);
    EXPECT_FALSE (overlay->isVisible());

    EXPECT_EQ (entryAt (e.map(), row).cc, -1);
    // The cell is fetched again after the commit, and the typed "Off" must be shown in the table's
    // own form, OFF.
    auto* shown = dynamic_cast<juce::Label*> (list.getCellComponent (MidiMapCells::controller, row));
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getText(), "OFF");
}
