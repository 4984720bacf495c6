// The program table: what its cells show, what an edit stores in the bank file, the
// favourite star, reordering by dragging a row, and the program selector's list.

#include "ProgramsEditorFixture.h"

#include "support/TestOutput.h"
#include "ui/ProgramsPage.h"
#include "ui/editor/ProgramTableCells.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoSlideMenu.h"

using namespace ProgramsFixture;

// Each case feeds one piece of entered text to editFor for a column, then checks the attribute it
// names and the string it would store. Names keep only their first 32 characters, so the
// 36-character entry keeps "1234567890" twice, then "123456789012". For the program change, text
// starting "off" in any case, a negative number or nothing at all stores -1. A number above 127
// stores 127, and so does one too long to fit an int. Leading digits are kept and the rest dropped
// ("12abc" stores 12), and text with no digits stores 0.
TEST (ProgramTableCells, EditRules)
{
    using namespace ProgramTableCells;
    struct Case { int column; const char* entered; const char* attribute; const char* stored; };
    const Case cases[] {
        { name,          "Jazz Trio",  "Name",          "Jazz Trio" },
        { name,          "123456789012345678901234567890123456", "Name", "12345678901234567890123456789012" },
        { description,   "",           "Description",   "" },
        { programChange, "Off",        "ProgramChange", "-1" },
        { programChange, "oFF 5",      "ProgramChange", "-1" },
        { programChange, "-5",         "ProgramChange", "-1" },
        { programChange, "",           "ProgramChange", "-1" },
        { programChange, "200",        "ProgramChange", "127" },
        { programChange, "12abc",      "ProgramChange", "12" },
        { programChange, "abc",        "ProgramChange", "0" },
        { programChange, "0",          "ProgramChange", "0" },
        { programChange, "127",        "ProgramChange", "127" },
        { programChange, "99999999999","ProgramChange", "127" },
    };
    for (const auto& c : cases)
    {
        const auto edit = editFor (c.column, c.entered);
        // Streaming the entered text labels a failing case, because every case runs through the
        // same three lines.
        ASSERT_TRUE (edit.has_value()) << c.entered;
        EXPECT_EQ (edit->attribute, juce::String (c.attribute)) << c.entered;
        EXPECT_EQ (edit->value, juce::String (c.stored)) << c.entered;
    }

    // Eighty characters go in and 64 are stored, which shows a description is cut at 64.
    const auto longDescription = juce::String::repeatedString ("d", 80);
    EXPECT_EQ (editFor (description, longDescription)->value.length(), 64);

    // An empty name is refused; the number and star columns take no text.
    EXPECT_FALSE (editFor (name, "").has_value());
    // The number and star columns give no edit whatever text arrives, so a typed cell there
    // changes nothing.
    EXPECT_FALSE (editFor (number, "3").has_value());
    EXPECT_FALSE (editFor (favourite, "1").has_value());

    // A record with programChange -1, which is how the table marks a program that sends no program
    // change.
    ProgramRecord program;
    program.name = "Gospel";
    program.description = "full";
    program.programChange = -1;
    // The number column shows the row index passed as the third argument, not anything held in the
    // record.
    EXPECT_EQ (cellText (program, number, 0), "0");
    EXPECT_EQ (cellText (program, number, 12), "12");
    EXPECT_EQ (cellText (program, name, 0), "Gospel");
    EXPECT_EQ (cellText (program, description, 0), "full");
    // -1 is shown as "OFF" while 0 is shown as "0", so program 0 can be told apart from off.
    EXPECT_EQ (cellText (program, programChange, 0), "OFF");
    program.programChange = 0;
    EXPECT_EQ (cellText (program, programChange, 0), "0");
    EXPECT_EQ (cellText (program, favourite, 0), "");
    // A column id that matches no column gives an empty cell, not a failure.
    EXPECT_EQ (cellText (program, 9, 0), "");
}

namespace
{
    // Program IDs in bank order, used to check that a move leaves each position's ID where it was.
    juce::Array<int> idsInOrder (ProgramBank& bank)
    {
        juce::Array<int> ids;
        for (const auto& p : bank.getPrograms())
            ids.add (p.id);
        return ids;
    }

    // For each program in bank order, gives the position its name had in the snapshot taken
    // earlier. After a move, order[i] is therefore the original position of the program now at i.
    // It relies on the snapshot's names being distinct: a duplicate maps to its first index, and a
    // name missing from the snapshot maps to -1.
    juce::Array<int> namedOrder (ProgramBank& bank, const juce::StringArray& names)
    {
        juce::Array<int> order;
        for (const auto& p : bank.getPrograms())
            order.add (names.indexOf (p.name));
        return order;
    }
}

TEST (ProgramTable, EditsGoThroughTheBankFileAndTheTableShowsThem)
{
    EditorOnScreen s;
    auto& table = s.table();
    // The edits below reach rows 1 and 2.
    ASSERT_GT (s.bank().getNumPrograms(), 3);
    EXPECT_EQ (table.getNumRows(), s.bank().getNumPrograms());
    EXPECT_EQ (table.getCellText (1, 0), "0");

    // The arguments are the column id (2 name, 3 description, 5 program change), then the row. Row
    // 1 gets a name, a description and "Off". Row 2 gets "200", which is clamped to 127.
    table.onCellEdited (2, 1, "Renamed in the table");
    table.onCellEdited (3, 1, "a description");
    table.onCellEdited (5, 1, "Off");
    table.onCellEdited (5, 2, "200");

    // What the table shows is what the bank file now holds.
    const auto fileText = s.bank().getBankFile().loadFileAsString();
    EXPECT_TRUE (fileText.contains ("Renamed in the table"));
    EXPECT_EQ (s.bank().getPrograms()[1].name, "Renamed in the table");
    EXPECT_EQ (s.bank().getPrograms()[1].programChange, -1);
    EXPECT_EQ (s.bank().getPrograms()[2].programChange, 127);
    EXPECT_EQ (table.getCellText (2, 1), "Renamed in the table");
    EXPECT_EQ (table.getCellText (3, 1), "a description");
    EXPECT_EQ (table.getCellText (5, 1), "OFF");
    EXPECT_EQ (table.getCellText (5, 2), "127");

    // An empty name writes nothing.
    const auto modified = s.bank().getBankFile().getLastModificationTime();
    // The contents and the modification time are both kept, so the check proves the file was not
    // rewritten even with the same text.
    const auto before = s.bank().getBankFile().loadFileAsString();
    table.onCellEdited (2, 1, "");
    EXPECT_EQ (s.bank().getBankFile().loadFileAsString(), before);
    EXPECT_EQ (s.bank().getBankFile().getLastModificationTime(), modified);
    EXPECT_EQ (table.getCellText (2, 1), "Renamed in the table");

    // The bank keeps its own order: a click on a sortable title leaves no sort mark.
    s.table().getTableListBox().getHeader().setSortColumnId (2, true);
    s.settle();
    EXPECT_EQ (s.table().getTableListBox().getHeader().getSortColumnId(), 0);
    EXPECT_EQ (table.getCellText (2, 1), "Renamed in the table");

    // The selector lists the new name as well.
    auto* selector = dynamic_cast<QvoCustomComboBox*> (
        s.editor->getSurface()->findComponent ("cmb_SelectProgram", s.editor->getSurface()->getPanelByTabName ("MAIN"), 0));
    // The selector lists the programs by bank row, so item 1 is the program renamed in row 1.
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getNumItems(), s.bank().getNumPrograms());
    EXPECT_EQ (selector->getItemText (1), "Renamed in the table");
}

TEST (ProgramTable, AfterARefreshTheCurrentProgramsRowIsSelected)
{
    EditorOnScreen s;
    // The current program is 2 while the user has selected row 4, so the two can be told apart
    // after the refresh.
    s.processor.setCurrentProgram (2);
    s.settle();
    s.table().getTableListBox().selectRow (4);
    EXPECT_EQ (s.editor->getSelectedProgramRow(), 4);

    // Any accepted edit refreshes the table. "touch" in column 3 is a description, so the edit is
    // accepted.
    s.table().onCellEdited (3, 0, "touch");
    // Until "ProgramChanged" arrives no row is selected...
    EXPECT_EQ (s.editor->getSelectedProgramRow(), -1);
    s.settle();
    // ...then the current program's row is.
    EXPECT_EQ (s.editor->getSelectedProgramRow(), 2);
    EXPECT_TRUE (s.table().getTableListBox().isRowSelected (2));
}

TEST (ProgramTable, TheStarWritesFavoriteAndColoursTheSelectorItem)
{
    EditorOnScreen s;
    s.editor->getSurface()->showPanel ("PROGRAMS");
    s.settle();

    auto& list = s.table().getTableListBox();
    const int row = 3;
    // The test reads the starting state so that it holds whether or not row 3 begins as a
    // favourite.
    const bool wasFavourite = s.bank().getPrograms()[row].favorite;
    auto* star = dynamic_cast<ImgToggleButton*> (list.getCellComponent (4, row));
    ASSERT_NE (star, nullptr);
    // The star carries its row number as its component ID.
    EXPECT_EQ (star->getComponentID(), juce::String (row));
    EXPECT_EQ (star->getToggleState(), wasFavourite);

    // A click on the star, through the window.
    s.click (s.centreOf (*star));

    EXPECT_EQ (s.bank().getPrograms()[row].favorite, ! wasFavourite);
    EXPECT_TRUE (s.bank().getBankFile().loadFileAsString().contains ("Favorite=\"" + juce::String (wasFavourite ? "0" : "1") + "\""));

    // The star is looked up again after the click, so the check reads whatever component the row
    // now shows.
    auto* again = dynamic_cast<ImgToggleButton*> (list.getCellComponent (4, row));
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getToggleState(), ! wasFavourite);

    // A favourite is listed in the selector's own text colour, any other program in
    // plain white.
    auto* selector = dynamic_cast<QvoCustomComboBox*> (
        s.editor->getSurface()->findComponent ("cmb_SelectProgram", s.editor->getSurface()->getPanelByTabName ("MAIN"), 0));
    ASSERT_NE (selector, nullptr);
    const auto ownColour = selector->findColour (juce::ComboBox::textColourId);
    EXPECT_EQ (ownColour, juce::Colour (0xFFFFE095));   // warm gold, plain to tell from the white
    // The toggled row and the row after it are each compared with the colour their own favourite
    // flag calls for.
    for (int i : { row, row + 1 })
    {
        const bool favourite = s.bank().getPrograms()[i].favorite;
        EXPECT_EQ (selector->getItem (i)->findColour (juce::Label::textColourId),
                   favourite ? ownColour : juce::Colour (0xFFF0F0F0)) << i;
    }
}

TEST (ProgramTable, MovesRotateTheIdsAndDropsOutsideChangeNothing)
{
    EditorOnScreen s;
    auto& bank = s.bank();
    // The cases below reach positions 0 to 6.
    ASSERT_GE (bank.getNumPrograms(), 7);

    juce::StringArray names;
    for (const auto& p : bank.getPrograms())
        names.add (p.name);

    // firstSeven lists, for positions 0 to 6, the original position of the program found there.
    // Moving 5 to 2 puts program 5 at position 2 and shifts 2, 3 and 4 down by one, which gives
    // 0,1,5,2,3,4,6. A move with -1 at either end, or onto its own row, leaves the order as it
    // was.
    struct Case { int from, to; std::vector<int> firstSeven; };
    // Each move starts from the order the previous one left.
    const Case cases[] {
        { 5, 2, { 0, 1, 5, 2, 3, 4, 6 } },
        { 2, 5, { 0, 1, 2, 3, 4, 5, 6 } },    // back again
        { 2, 5, { 0, 1, 3, 4, 5, 2, 6 } },
        { 3, -1, { 0, 1, 3, 4, 5, 2, 6 } },   // below the last row
        { -1, 3, { 0, 1, 3, 4, 5, 2, 6 } },
        { 4, 4, { 0, 1, 3, 4, 5, 2, 6 } },
    };
    // The IDs belong to positions, not to programs, so after every move this list must match.
    const auto idsBefore = idsInOrder (bank);
    for (const auto& c : cases)
    {
        s.table().onRowMoved (c.from, c.to);
        const auto order = namedOrder (bank, names);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (order[i], c.firstSeven[(size_t) i]) << c.from << " to " << c.to << " at " << i;
        EXPECT_EQ (idsInOrder (bank), idsBefore) << "the IDs stay where they were, the programs move";
        // Row 2's name cell shows the program the case puts at position 2.
        EXPECT_EQ (s.table().getCellText (2, 2), names[c.firstSeven[2]]);
    }

    // The order is the bank file's: a new bank read from it agrees.
    EXPECT_TRUE (bank.load());
    EXPECT_EQ (namedOrder (bank, names)[5], 2);
}

TEST (ProgramTable, DraggingARowWithTheMouseMovesTheProgram)
{
    EditorOnScreen s;
    s.editor->getSurface()->showPanel ("PROGRAMS");
    s.settle();
    juce::StringArray names;
    for (const auto& p : s.bank().getPrograms())
        names.add (p.name);

    auto& list = s.table().getTableListBox();
    // Turns the centre of a row's name cell, in list coordinates, into editor coordinates for the
    // peer's mouse events.
    const auto rowCentre = [&] (int row)
    {
        return s.pointIn (list, list.getCellPosition (2, row, true).getCentre());
    };

    // A hold shorter than the drag delay of a second moves nothing (it scrolls instead).
    s.holdAndDrag (rowCentre (5), rowCentre (2), 700);
    // After the short hold, positions 0 to 6 still hold their original programs.
    const auto unmoved = namedOrder (s.bank(), names);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (unmoved[i], i) << "held 700 ms, row " << i;
    // That drag scrolled the rows, which glide on a while: back to the top once they rest.
    auto& viewport = *s.table().getTableListBox().getViewport();
    // untilStill waits until the view position stops changing, and returns false if it never does.
    EXPECT_TRUE (MessagePump::untilStill ([&viewport] { return viewport.getViewPositionY(); }));
    // The rows go back to the top, so the second drag starts from the same view as the first.
    viewport.setViewPosition (0, 0);
    s.settle();
    ASSERT_EQ (s.table().getTableListBox().getViewport()->getViewPositionY(), 0);

    // Hold row 5 past the drag delay, carry it to row 2, let go.
    s.holdAndDrag (rowCentre (5), rowCentre (2), 1200);

    // This is the same rotation as moving 5 to 2 in the previous test: 5 lands at 2, 2 shifts to 3
    // and 4 shifts to 5.
    const auto order = namedOrder (s.bank(), names);
    EXPECT_EQ (order[2], 5);
    EXPECT_EQ (order[3], 2);
    EXPECT_EQ (order[5], 4);
    EXPECT_EQ (s.table().getCellText (2, 2), names[5]);

    // The page as it stands now, for a person to look at.
    auto picture = s.editor->createComponentSnapshot (s.editor->getLocalBounds());
    TestOutput::writePng (picture, "programs", "program-page.png");
}

namespace
{
    // A depth-first search that checks the component itself before its children. It returns the
    // first label that is showing and whose text matches exactly, or nullptr. Requiring it to be
    // showing skips hidden labels that carry the same text.
    juce::Label* findLabelWithText (juce::Component& root, const juce::String& text)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&root))
            if (label->getText() == text && label->isShowing())
                return label;
        for (auto* child : root.getChildren())
            if (auto* found = findLabelWithText (*child, text))
                return found;
        return nullptr;
    }
}

TEST (ProgramTable, RenamingByDoubleClickOpensTheOverlayNamingTheRow)
{
    EditorOnScreen s;
    s.editor->getSurface()->showPanel ("PROGRAMS");
    s.settle();

    auto& list = s.table().getTableListBox();
    auto* cell = list.getCellComponent (2, 4);
    ASSERT_NE (cell, nullptr);
    // Two press-release pairs, 30 ms apart in event time, count as a double-click on the name cell
    // of row 4.
    s.click (s.centreOf (*cell), 2);
    // The overlay fades in, so the checks wait until the fade has ended.
    MessagePump::untilFadesEnd();

    // No editing inside the small cell: the full-window overlay takes the text, its
    // prompt naming the row by its number and the column.
    EXPECT_EQ (findChild<juce::TextEditor> (*cell), nullptr);
    auto* overlay = s.table().getMobileEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getParentComponent(), s.editor.get());
    EXPECT_EQ (overlay->getBounds(), s.editor->getLocalBounds());
    // The prompt names the row by its index in the bank, 4 here, then the column's title.
    EXPECT_EQ (overlay->getPromptLabel().getText(), "4 - Program Name: ");
    EXPECT_EQ (overlay->getTextField().getText(), s.bank().getPrograms()[4].name);
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs", "program-rename-overlay.png");

    // The text is set with notification on, then Return commits it in the same way a typed entry
    // would be committed.
    overlay->getTextField().setText ("A name typed in the table that runs on too long", true);
    overlay->getTextField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    MessagePump::until ([&] { return ! overlay->isVisible(); });
    s.settle();

    // The 48-character entry is cut to its first 32 characters, the same rule the cell edit
    // applies to names.
    EXPECT_EQ (s.bank().getPrograms()[4].name, "A name typed in the table that r");
    EXPECT_EQ (s.table().getCellText (2, 4), "A name typed in the table that r");
}

TEST (ProgramTable, TheMenuSectionTitlesAreSeparatorsWithTheirText)
{
    EditorOnScreen s;
    auto* menu = dynamic_cast<QvoSlideMenu*> (s.editor->getSurface()->findComponent (
        "menu_ProgramMenu", s.editor->getSurface()->getPanelByTabName ("PROGRAMS"), 0));
    ASSERT_NE (menu, nullptr);

    juce::StringArray titles, lines, items;
    for (int i = 0; i < menu->getNumItems(); ++i)
    {
        auto* item = menu->getItem (i);
        // Separators are told apart by type. One with text is a section title; an empty one is a
        // plain dividing line.
        if (auto* separator = dynamic_cast<QvoSlideMenu::MenuSeparator*> (item))
        {
            // Every separator carries the ID "-2" and centred text, whether it is a title or a
            // line.
            EXPECT_EQ (separator->getComponentID(), "-2");
            EXPECT_EQ (separator->getJustificationType(), juce::Justification (juce::Justification::centred));
            (separator->getText().isEmpty() ? lines : titles).add (separator->getText());
        }
        else
        {
            items.add (item->getText());
        }
    }

    // There are four titles, in this order, and two untitled lines.
    EXPECT_EQ (titles, juce::StringArray ({ "Programs", "Banks", "Extra", "Cloud" }));
    EXPECT_EQ (lines.size(), 2);
    // No real item's text starts with "-", so a separator never shows up as an ordinary item.
    for (const auto& text : items)
        EXPECT_FALSE (text.startsWith ("-")) << text;
}

TEST (ProgramTable, TheMenuItemsReachTheCommandsAndThePageReadsAtBothEndSizes)
{
    EditorOnScreen s;
    s.editor->getSurface()->showPanel ("PROGRAMS");
    s.settle();

    auto* menu = dynamic_cast<QvoSlideMenu*> (s.editor->getSurface()->findComponent (
        "menu_ProgramMenu", s.editor->getSurface()->getPanelByTabName ("PROGRAMS"), 0));
    ASSERT_NE (menu, nullptr);
    // The menu slides in, so the picture waits until its animation has stopped.
    menu->showMenu();
    MessagePump::until ([&] { return ! menu->isAnimating(); });
    s.settle();
    TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs", "program-menu.png");

    // The item is found by its visible text, so the test clicks what a user would see.
    auto* item = findLabelWithText (*menu, "Export V1 Bank");
    ASSERT_NE (item, nullptr);
    s.click (s.centreOf (*item));
    // The menu slides out before it reports the item.
    MessagePump::until ([&] { return s.editor->getOpenFileChooser() != nullptr; });

    // The request records the chooser's title, its file pattern and whether it is saving.
    auto* request = s.editor->getOpenFileChooser();
    ASSERT_NE (request, nullptr) << "the click reached the command";
    EXPECT_EQ (request->title, "Export V1 Bank");
    EXPECT_EQ (request->pattern, "*.ZW6Bank");
    EXPECT_TRUE (request->saving);
    // The chooser is closed so that the dialogs in the loop below open with nothing in front of
    // them.
    EXPECT_TRUE (s.closeFileDialog());

    // The smallest and largest windows, each with a dialog of the page up.
    for (int step : { 1, 5 })
    {
        // Steps 1 and 5 give the smallest and largest windows.
        s.editor->setGuiScale (step);
        s.settle();
        // No row is selected when the export is asked for.
        s.table().getTableListBox().deselectAllRows();
        // The menu command is called directly, skipping the slide-out, so only the dialog's layout
        // is pictured.
        s.editor->getProgramsPage().handleMenu (ProgramMenuItem::exportProgram);
        s.settle();
        MessagePump::untilFadesEnd();
        TestOutput::writePng (s.editor->createComponentSnapshot (s.editor->getLocalBounds()), "programs",
                              "program-page-size" + juce::String (step) + ".png");
        // Return answers the dialog, so it is gone before the next size is tried.
        s.answerDialog (true);
    }
}
