// The program table and the MIDI map table as the shipped layout builds them: their
// heights and colours, editing through the full-window overlay, and titles that sort
// nothing when clicked.

#include "ProgramsEditorFixture.h"

using namespace ProgramsFixture;

TEST (TableProperties, BothTablesAsTheSurfaceBuildsThem)
{
    EditorOnScreen s;

    struct Case
    {
        const char* tableId;
        const char* panelId;
        int headerHeight, rowHeight;
        juce::uint32 background;
    };
    const Case cases[] {
        { "table_Programs", "panel_programs", 26, 36, 0xFF303030 },
        { "table_MidiMap",  "panel_settings", 22, 30, 0xFF242420 },
    };

    for (const auto& c : cases)
    {
        auto* table = s.editor->getSurface()->getTableList (c.tableId);
        ASSERT_NE (table, nullptr) << c.tableId;
        auto& list = table->getTableListBox();

        EXPECT_EQ (list.getHeaderHeight(), c.headerHeight) << c.tableId;
        EXPECT_EQ (list.getRowHeight(), c.rowHeight) << c.tableId;
        EXPECT_EQ (list.findColour (juce::ListBox::backgroundColourId), juce::Colour (c.background)) << c.tableId;

        // Mobile style: cells are typed into the overlay that covers the whole window.
        EXPECT_TRUE (table->isMobileStyle()) << c.tableId;
        auto* overlay = table->getMobileEditor();
        ASSERT_NE (overlay, nullptr) << c.tableId;
        EXPECT_EQ (overlay->getParentComponent(), s.editor.get()) << c.tableId;
        EXPECT_EQ (overlay->getBounds(), s.editor->getLocalBounds()) << c.tableId;
        EXPECT_FALSE (overlay->isVisible()) << c.tableId;

        // No column sorts: a click on each title reaches no sort at all.
        auto& tabs = s.editor->getSurface()->getTabs();
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            if (tabs.getTabContentComponent (i) == s.editor->getSurface()->getPanel (c.panelId))
                tabs.setCurrentTabIndex (i);
        s.settle();
        ASSERT_TRUE (list.isShowing()) << c.tableId;

        int sorts = 0;
        table->onSortOrderChanged = [&sorts] (int, bool) { ++sorts; };
        auto& header = list.getHeader();
        for (int index = 0; index < header.getNumColumns (true); ++index)
        {
            const auto title = header.getColumnPosition (index);
            s.click (s.pointIn (header, title.getCentre()));
            EXPECT_EQ (header.getSortColumnId(), 0) << c.tableId << " column " << index + 1;
        }
        EXPECT_EQ (sorts, 0) << c.tableId;
    }
}
