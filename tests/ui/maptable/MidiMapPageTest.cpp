// The MIDI map page on its own: its selection is the row clicked in the table, RESET
// SELECTED resets that row only, RESET ALL asks first, and a refresh shows the map's
// entries as they are now with nothing selected.

#include "EditorOnScreen.h"

#include "ui/MidiMapPage.h"
#include "ui/editor/MidiMapCells.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoTableList.h"

#include <gtest/gtest.h>

using MapTableTest::EditorOnScreen;

namespace
{
int ccOf (QvoMidiMapManager& map, int row)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    return map.entries[row]->cc;
}

void setCc (QvoMidiMapManager& map, int row, int cc)
{
    const juce::SpinLock::ScopedLockType lock (map.entriesLock);
    map.entries[row]->cc = cc;
}
}

TEST (MidiMapPage, TheRowClickedIsTheOneResetSelectedResets)
{
    EditorOnScreen e;
    e.showPanel ("panel_settings");
    auto* page = e.editor->getMidiMapPage();
    ASSERT_NE (page, nullptr);
    ASSERT_NE (page->getTable(), nullptr);
    auto& list = page->getTable()->getTableListBox();
    auto& map = e.map();
    EXPECT_EQ (page->getSelectedRow(), -1);

    const int defaultCc3 = ccOf (map, 3), defaultCc4 = ccOf (map, 4);
    setCc (map, 3, 99);
    setCc (map, 4, 98);

    page->resetSelectedEntry();
    EXPECT_EQ (ccOf (map, 3), 99) << "nothing selected: nothing reset";

    // A click on the row's name selects it, as a user does.
    e.click (e.editor->getLocalPoint (&list, list.getCellPosition (MidiMapCells::parameter, 3, true).getCentre().toFloat()));
    EXPECT_EQ (page->getSelectedRow(), 3);
    page->resetSelectedEntry();
    EXPECT_EQ (ccOf (map, 3), defaultCc3);
    EXPECT_EQ (ccOf (map, 4), 98) << "only the selected row";

    // A refresh shows the entries as they are now, with nothing selected.
    page->refresh();
    EXPECT_EQ (page->getSelectedRow(), -1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (page->getTable()->getCellText (MidiMapCells::controller, 4), "98");
    setCc (map, 4, defaultCc4);
}

TEST (MidiMapPage, ResetAllAsksAndOnlyOkResets)
{
    EditorOnScreen e;
    auto& page = *e.editor->getMidiMapPage();
    auto& map = e.map();
    auto& dialog = e.editor->getDialog();
    const int defaultCc6 = ccOf (map, 6);

    const std::pair<bool, int> answers[] { { false, 97 }, { true, defaultCc6 } };
    for (const auto& [ok, expected] : answers)
    {
        setCc (map, 6, 97);
        page.askToResetAll();
        ASSERT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getTitle(), "RESET MAP?");
        EXPECT_EQ (ccOf (map, 6), 97) << "nothing before the answer";
        e.click (ok ? dialog.getOkButton() : dialog.getCancelButton());
        MessagePump::drain (3);
        EXPECT_EQ (ccOf (map, 6), expected) << (ok ? "OK" : "Cancel");
    }
}

TEST (MidiMapPage, WithoutAMapItShowsAndChangesNothing)
{
    EditorOnScreen e;
    // A page over the same surface, but with no map behind it.
    MidiMapPage page (e.surface(), e.editor->getDialog(), *e.editor, nullptr);
    page.refresh();
    EXPECT_EQ (page.getSelectedRow(), -1);
    page.resetSelectedEntry();
    page.startQuickLearn ("sld_Volume");
    EXPECT_FALSE (e.editor->getDialog().isVisible()) << "no learn without a map";
    e.editor->getMidiMapPage()->refresh();   // the editor's own page takes the table back
}
