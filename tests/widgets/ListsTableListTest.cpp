// The table list: cell text, editing, sorting, selection modes, read-only and mobile modes,
// right clicks and row dragging, driven by mouse events through a real window.

#include "support/FadesEnd.h"
#include "support/XErrors.h"
#include "widgets/QvoTableList.h"

#include "widgets/MobileStyleTextEditor.h"

#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <vector>

namespace
{
/** Mouse events fed to a window's peer, as the windowing system would deliver them. */
struct PeerMouse
{
    // Keeps a reference to the window whose peer receives the events, so the window must outlive
    // this object.
    explicit PeerMouse (juce::Component& c) : window (c) {}

    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        // Sets the global current modifiers to match the event, so framework code that reads them
        // sees the same buttons. Pressure is 1 while a button is down and 0 otherwise.
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                            mods.isAnyMouseButtonDown() ? 1.0f : 0.0f, 0.0f, time);
    }

    // Every step advances the timestamp by 30 ms, so events arrive in increasing time order. A
    // move keeps whatever buttons are held.
    void move (juce::Point<int> p)                         { time += 30; send (p, modifiers); }
    void press (juce::Point<int> p, int flags = juce::ModifierKeys::leftButtonModifier)
    {
        time += 30;
        modifiers = juce::ModifierKeys (flags);
        send (p, modifiers);
    }
    void release (juce::Point<int> p)
    {
        time += 30;
        // Clears only the mouse-button bits, so keyboard modifiers such as Shift or Ctrl from the
        // press stay set.
        modifiers = juce::ModifierKeys (modifiers.getRawFlags() & ~juce::ModifierKeys::allMouseButtonModifiers);
        send (p, modifiers);
    }
    void click (juce::Point<int> p, int flags = juce::ModifierKeys::leftButtonModifier)
    {
        time += 1000; // far from any earlier click: no double click
        move (p);
        press (p, flags);
        release (p);
    }
    // The second press comes 30 ms after the first release, at the same point, so the framework
    // counts it as the second click of a double click.
    void doubleClick (juce::Point<int> p)
    {
        click (p);
        press (p);
        release (p);
    }

    juce::Component& window;
    juce::ModifierKeys modifiers;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Until what was posted has been delivered, and what that posted in turn. */
void settle()
{
    // Two drains: one delivers what was already posted, the next what that delivery posted.
    MessagePump::drain (2);
}

// A 400-by-300 window holding a table of ten rows, with a 24-pixel header and 20-pixel rows.
// Column 1 is painted, column 2 is editable with a tooltip, and column 3 is read-only. Selection
// mode 2 is the multi-row mode the selection test relies on. Row i holds "Row i", i × 10 and "n",
// and every commit through onCellEdited is collected in edits.
struct TableWindow : juce::Component
{
    TableWindow()
    {
        ignoreXErrors();
        setSize (400, 300);
        table.setBounds (getLocalBounds());
        addAndMakeVisible (table);

        table.setHeaderHeight (24);
        table.setRowHeight (20);
        table.addColumn ("Name", 150, false, "the name", false);
        table.addColumn ("Value", 100, true, "the value", false);
        table.addColumn ("Note", 100, false, {}, true);
        table.setSelectionMode (2);

        for (int i = 0; i < 10; ++i)
            data.push_back ({ "Row " + juce::String (i), juce::String (i * 10), "n" });

        // Column IDs start at 1, so column - 1 indexes the row's StringArray.
        table.getCellText = [this] (int column, int row) { return data[(size_t) row][column - 1]; };
        // Each edit is recorded as "column:row:text", for example "2:3:31".
        table.onCellEdited = [this] (int column, int row, const juce::String& text) { edits.add (juce::String (column) + ":" + juce::String (row) + ":" + text); };
        table.numRows = (int) data.size();
        // The model is set after numRows, so the list box reads the right row count when it builds
        // its rows.
        table.getTableListBox().setModel (&table);

        // A real window gives the table a peer, which PeerMouse needs in order to deliver events.
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~TableWindow() override { removeFromDesktop(); }

    /** The centre of a cell in window coordinates. */
    juce::Point<int> cell (int column, int row)
    {
        // The cell's area relative to the box is taken to screen coordinates and then made
        // relative to the window, because peer events are in window coordinates.
        auto& box = table.getTableListBox();
        const auto area = box.getCellPosition (column, row, true);
        return box.localPointToGlobal (area.getCentre()) - getScreenPosition();
    }

    std::vector<juce::StringArray> data;
    juce::StringArray edits;
    QvoTableList table;
};
}

TEST (ListsTableList, DefaultCellTextIsRowByColumn)
{
    QvoTableList table;
    table.setSize (300, 200);
    table.addColumn ("A", 100, false, {}, false);
    table.addColumn ("B", 100, false, {}, false);
    table.numRows = 3;
    table.getTableListBox().setModel (&table);

    for (int row = 0; row < 3; ++row)
    {
        // With no getCellText set, a cell reads the row, "x" and the column ID, for example "2x1".
        EXPECT_EQ (table.getCellText (1, row), juce::String (row) + "x1");
        EXPECT_EQ (dynamic_cast<juce::Label*> (table.getTableListBox().getCellComponent (1, row)), nullptr)
            << "column 1 is painted";

        auto* label = dynamic_cast<QvoTableList::EditableTextCustomComponent*> (table.getTableListBox().getCellComponent (2, row));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), juce::String (row) + "x2");
    }

    EXPECT_EQ (table.getColumnCount(), 2);
    EXPECT_EQ (table.getTableListBox().getHeader().getColumnWidth (2), 100);
    EXPECT_FALSE (table.getTableListBox().getHeader().getColumnName (1).isEmpty());

    auto snapshot = table.createComponentSnapshot (table.getLocalBounds());
    TestOutput::writePng (snapshot, "widgets", "zw6-lists-table-default.png");
}

TEST (ListsTableList, RowHeightSetsTheCellFont)
{
    struct Case { int requested, rowHeight; float font; };

    QvoTableList table;

    // Row heights are held at 1 or above. The expected font heights fit row height - 6, with 8
    // used when that would not be positive: 10 gives 4, 20 gives 14, and 5 or 1 give 8.
    for (auto c : { Case { 0, 1, 8.0f }, Case { 5, 5, 8.0f }, Case { 10, 10, 4.0f }, Case { 20, 20, 14.0f }, Case { -3, 1, 8.0f } })
    {
        table.setRowHeight (c.requested);
        EXPECT_EQ (table.getTableListBox().getRowHeight(), c.rowHeight) << c.requested;
        EXPECT_FLOAT_EQ (table.getCellFont().getHeight(), c.font) << c.requested;
    }
}

TEST (ListsTableList, ColumnCallbacksMakeCellComponentsAndTheFirstStays)
{
    QvoTableList table;
    table.setSize (300, 200);
    table.addColumn ("A", 100, false, {}, false);
    table.addColumn ("B", 100, false, {}, false);
    table.addColumn ("C", 100, false, {}, true);

    int factoryCalls = 0;
    // Column 2's factory is set twice, and the first one must stay. Column 3 is read-only, so its
    // factory must never run.
    table.setColumnCallback (2, [&] (int row) { ++factoryCalls; return new juce::Label ("first" + juce::String (row)); });
    table.setColumnCallback (2, [] (int) { return new juce::Label ("second"); });
    table.setColumnCallback (3, [] (int) { return new juce::Label ("never"); });

    std::vector<std::tuple<juce::Component*, int, int, bool>> refreshed;
    table.onRefreshCustomComponent = [&] (juce::Component* c, int column, int row, bool selected)
    { refreshed.emplace_back (c, column, row, selected); };

    table.numRows = 2;
    table.getTableListBox().setModel (&table);

    auto* c0 = table.getTableListBox().getCellComponent (2, 0);
    ASSERT_NE (c0, nullptr);
    EXPECT_EQ (c0->getName(), "first0");
    // One factory call per row: two rows, two calls.
    EXPECT_EQ (factoryCalls, 2);
    EXPECT_EQ (dynamic_cast<juce::Label*> (table.getTableListBox().getCellComponent (3, 0)), nullptr)
        << "a read-only column has no component";

    ASSERT_FALSE (refreshed.empty());
    EXPECT_EQ (std::get<1> (refreshed.front()), 2);

    // Selecting a row refreshes its cells: the component is reused and told it is selected.
    refreshed.clear();
    // Selecting the row and updating the content must reuse the same cell component without a new
    // factory call, and tell it through the refresh callback that row 0 is selected.
    table.getTableListBox().selectRow (0);
    table.getTableListBox().updateContent();
    EXPECT_EQ (table.getTableListBox().getCellComponent (2, 0), c0);
    EXPECT_EQ (factoryCalls, 2);

    bool sawSelected = false;
    for (auto& r : refreshed)
        if (std::get<0> (r) == c0 && std::get<2> (r) == 0)
            sawSelected = sawSelected || std::get<3> (r);
    EXPECT_TRUE (sawSelected);
}

TEST (ListsTableList, CellsAreEditedInPlace)
{
    TableWindow w;
    auto* label = dynamic_cast<QvoTableList::EditableTextCustomComponent*> (w.table.getTableListBox().getCellComponent (2, 3));
    ASSERT_NE (label, nullptr);
    // The label shows row 3's value, 3 × 10, and the column's tooltip.
    EXPECT_EQ (label->getText(), "30");
    EXPECT_EQ (label->getTooltip(), "the value");

    PeerMouse mouse (w);
    mouse.click (w.cell (2, 3));
    EXPECT_FALSE (label->isBeingEdited()) << "a single click does not edit";
    EXPECT_TRUE (w.table.getTableListBox().isRowSelected (3));

    mouse.doubleClick (w.cell (2, 3));
    ASSERT_TRUE (label->isBeingEdited());
    label->getCurrentTextEditor()->setText ("31", false);
    // Passing false keeps the typed text, so the label commits "31" and onCellEdited fires.
    label->hideEditor (false);

    EXPECT_EQ (w.edits, juce::StringArray ("2:3:31"));

    // Column 1 and the read-only column never edit.
    mouse.doubleClick (w.cell (1, 4));
    mouse.doubleClick (w.cell (3, 4));
    EXPECT_EQ (w.edits.size(), 1);
}

TEST (ListsTableList, DoubleClickReportsOnlyColumnOne)
{
    TableWindow w;
    juce::Array<int> rows;
    w.table.onRowDoubleClicked = [&] (int row) { rows.add (row); };

    PeerMouse mouse (w);
    // Only the double click in column 1 reports its row; the one in column 3 reports nothing.
    mouse.doubleClick (w.cell (1, 5));
    mouse.doubleClick (w.cell (3, 6));
    EXPECT_EQ (rows, juce::Array<int> (5));
}

TEST (ListsTableList, SelectionModes)
{
    TableWindow w;
    juce::Array<int> reported;
    w.table.onSelectionChanged = [&] (int last) { reported.add (last); };
    auto& box = w.table.getTableListBox();
    PeerMouse mouse (w);

    mouse.click (w.cell (1, 2));
    // In mode 2, Shift extends the selection from row 2 to row 4, three rows, and the last row
    // clicked is reported.
    mouse.click (w.cell (2, 4), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (box.getNumSelectedRows(), 3);
    EXPECT_TRUE (box.isRowSelected (3));
    EXPECT_EQ (reported.getLast(), 4);

    // Ctrl toggles row 3 out of the range, leaving two rows.
    mouse.click (w.cell (2, 3), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (box.getNumSelectedRows(), 2);
    EXPECT_FALSE (box.isRowSelected (3));

    // In mode 1, Shift does not extend, so only the clicked row 8 stays selected.
    w.table.setSelectionMode (1);
    mouse.click (w.cell (1, 6));
    mouse.click (w.cell (2, 8), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (box.getNumSelectedRows(), 1);
    EXPECT_TRUE (box.isRowSelected (8));

    box.deselectAllRows();
    // Clearing the selection reports -1.
    EXPECT_EQ (reported.getLast(), -1);
}

TEST (ListsTableList, ReadOnlyTableSelectsRowsFromAnyCell)
{
    TableWindow w;
    w.table.setSelectionMode (1);
    w.table.getTableListBox().selectRow (1);
    // Going read-only drops the selection made just before.
    w.table.setReadOnly (true);
    EXPECT_EQ (w.table.getTableListBox().getNumSelectedRows(), 0) << "going read-only deselects";

    PeerMouse mouse (w);
    // In read-only mode a double click on the editable column selects the row but opens no editor
    // and records no edit.
    mouse.doubleClick (w.cell (2, 5));
    EXPECT_TRUE (w.table.getTableListBox().isRowSelected (5));
    auto* label = dynamic_cast<juce::Label*> (w.table.getTableListBox().getCellComponent (2, 5));
    ASSERT_NE (label, nullptr);
    EXPECT_FALSE (label->isBeingEdited());
    EXPECT_TRUE (w.edits.isEmpty());
}

TEST (ListsTableList, HeaderClicksReportTheSortOrder)
{
    TableWindow w;
    std::vector<std::pair<int, bool>> sorts;
    w.table.onSortOrderChanged = [&] (int column, bool forwards) { sorts.emplace_back (column, forwards); };

    auto& header = w.table.getTableListBox().getHeader();
    // Finds the column's index among the visible columns, takes the centre of its header cell, and
    // converts it to window coordinates.
    auto headerPoint = [&] (int column)
    {
        return header.localPointToGlobal (header.getColumnPosition (header.getIndexOfColumnId (column, true)).getCentre())
               - w.getScreenPosition();
    };

    PeerMouse mouse (w);
    mouse.click (headerPoint (2));
    // Each click is settled before the next, so any work the header posts is delivered in click
    // order.
    settle();
    mouse.click (headerPoint (2));
    settle();
    mouse.click (headerPoint (1));
    settle();

    // The first click on column 2 sorts forwards and the second sorts backwards; the click on
    // column 1 reports nothing.
    ASSERT_EQ (sorts.size(), 2u);
    EXPECT_EQ (sorts[0], std::make_pair (2, true));
    EXPECT_EQ (sorts[1], std::make_pair (2, false));
}

TEST (ListsTableList, RightClickReportsTheSelectedRow)
{
    TableWindow w;
    w.table.setSelectionMode (1);
    juce::Array<int> rows;
    w.table.onRowRightClicked = [&] (int row) { rows.add (row); };

    PeerMouse mouse (w);
    w.table.getTableListBox().selectRow (3);
    // The right click on row 7 reports 7, even though row 3 was selected before.
    mouse.click (w.cell (3, 7), juce::ModifierKeys::rightButtonModifier);
    ASSERT_FALSE (rows.isEmpty());
    EXPECT_EQ (rows.getLast(), 7) << "the framework list selects the row under a right click";

    // Below the rows nothing is selected.
    w.table.numRows = 4;
    w.table.getTableListBox().updateContent();
    w.table.getTableListBox().deselectAllRows();
    rows.clear();
    mouse.click ({ 60, 280 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rows, juce::Array<int> (-1));

    // A left click reports nothing.
    mouse.click (w.cell (2, 1));
    EXPECT_EQ (rows.size(), 1);
}

TEST (ListsTableList, RowsAreDraggedAfterTheDelay)
{
    TableWindow w;
    // A press must be held for 300 ms before a row drag starts.
    w.table.setRowDragDelay (300);
    std::vector<std::pair<int, int>> moves;
    w.table.onRowMoved = [&] (int from, int to) { moves.emplace_back (from, to); };

    PeerMouse mouse (w);

    // Released before the delay: no drag.
    mouse.move (w.cell (1, 2));
    mouse.press (w.cell (1, 2));
    mouse.release (w.cell (1, 2));
    // Nor later: a timer that falls due after the table's delay has fired, and timers
    // fire in the order they fall due.
    ASSERT_TRUE (MessagePump::timerTicks (1, 400));
    EXPECT_TRUE (moves.empty());
    EXPECT_FALSE (w.table.isDragAndDropActive());

    // Held: the rows are deselected and the row is dragged.
    auto drag = [&] (int fromRow, juce::Point<int> to)
    {
        // The image of an earlier drag fades out first; no new drag starts before it is gone.
        EXPECT_TRUE (MessagePump::until ([&] { return ! w.table.isDragAndDropActive(); }));

        w.table.getTableListBox().selectRow (fromRow);
        // Jumping the clock 1000 ms keeps this press from pairing with an earlier click as a
        // double click.
        mouse.time += 1000;
        mouse.move (w.cell (1, fromRow));
        mouse.press (w.cell (1, fromRow));
        // Waits for the held press to outlast the delay. Starting the drag clears the selection,
        // and the drag is described as "Row_" plus the row number.
        MessagePump::until ([&] { return w.table.isDragAndDropActive(); });
        EXPECT_TRUE (w.table.isDragAndDropActive());
        EXPECT_EQ (w.table.getTableListBox().getNumSelectedRows(), 0);
        EXPECT_EQ (w.table.getCurrentDragDescription().toString(), "Row_" + juce::String (fromRow));
        mouse.move (to);
        mouse.release (to);
        settle();
    };

    drag (2, w.cell (1, 5));
    ASSERT_EQ (moves.size(), 1u);
    EXPECT_EQ (moves[0], std::make_pair (2, 5));

    w.table.numRows = 6;
    w.table.getTableListBox().updateContent();
    // With six rows the rows end at 24 + 6 × 20 = 144, so a drop at y 290 falls below them and
    // reports -1 as the target.
    drag (1, { 60, 290 });
    ASSERT_EQ (moves.size(), 2u);
    EXPECT_EQ (moves[1], std::make_pair (1, -1)) << "below the last row";

    // The drag's image fades out through the desktop's animator, which keeps a stand-in
    // of it until the fade ends: the window goes only once nothing of the drag is left
    // (under load the fade outlived the test, and the stand-in met a framework being shut
    // down as the program ended).
    EXPECT_TRUE (MessagePump::until ([&] { return ! w.table.isDragAndDropActive()
                                                  && ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
}

TEST (ListsTableList, MobileStyleEditsThroughTheOverlay)
{
    TableWindow w;
    // No overlay editor exists until mobile style is turned on, and none remains after it is
    // turned off.
    EXPECT_EQ (w.table.getMobileEditor(), nullptr);

    w.table.setMobileStyle (true);
    // The content is updated so the cells are rebuilt in mobile style before the overlay is
    // checked. The overlay starts hidden and covers exactly the list box.
    w.table.getTableListBox().updateContent();
    auto* overlay = w.table.getMobileEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), w.table.getTableListBox().getBounds());

    auto* label = dynamic_cast<juce::Label*> (w.table.getTableListBox().getCellComponent (2, 4));
    ASSERT_NE (label, nullptr);

    PeerMouse mouse (w);
    mouse.doubleClick (w.cell (2, 4));
    EXPECT_FALSE (label->isBeingEdited()) << "no inline editor in mobile style";
    // The prompt joins row 4's column-1 text with the column name, and the field starts with the
    // cell's text, 4 × 10.
    EXPECT_EQ (overlay->getPromptLabel().getText(), "Row 4 - Value: ");
    EXPECT_EQ (overlay->getTextField().getText(), "40");
    EXPECT_EQ (overlay->getTextField().getWidth(), 120);
    EXPECT_EQ (overlay->getTextField().getHeight(), 20);

    overlay->getTextField().setText ("44", false);
    ASSERT_TRUE (overlay->getTextField().onReturnKey != nullptr);
    // Calling the field's return-key handler commits the text as a column 2, row 4 edit, just as
    // Return would.
    overlay->getTextField().onReturnKey();
    EXPECT_EQ (w.edits, juce::StringArray ("2:4:44"));

    // Waits for the overlay's fade to end before mobile style is turned off, which removes the
    // overlay.
    MessagePump::untilFadesEnd();
    w.table.setMobileStyle (false);
    EXPECT_EQ (w.table.getMobileEditor(), nullptr);
}
