// The programs page on its own, over the shipped surface: the menu items by name, the row
// buttons acting on the row the table selected, the store prompt, and what a file
// command's outcome shows.

#include "PageBench.h"

#include "processor/ProgramBank.h"
#include "ui/ProgramsPage.h"
#include "widgets/QvoCustomComboBox.h"
#include "widgets/QvoSlideMenu.h"
#include "widgets/QvoTableList.h"

#include <gtest/gtest.h>

using namespace PageTesting;

namespace
{
    struct ProgramsBench : PageBench
    {
        ProgramsBench()
        {
            page.attach (surface);
            page.refreshTable();
        }

        ProgramBank& bank() { return *processor.programManager; }
        QvoTableList& table() { return *surface.getTableList ("table_Programs"); }
        QvoCustomComboBox& selector()
        {
            return *dynamic_cast<QvoCustomComboBox*> (surface.findComponent ("cmb_SelectProgram", surface.getPanelByTabName ("MAIN"), 0));
        }
        juce::StringArray names()
        {
            juce::StringArray a;
            for (int i = 0; i < bank().getNumPrograms(); ++i)
                a.add (bank().getProgramName (i));
            return a;
        }

        ProgramsPage page { processor, surface, context() };
    };
}

TEST (ProgramsPage, EachMenuItemIsTheLayoutsItemOfThatNameAndOpensItsCommand)
{
    struct Case
    {
        ProgramMenuItem item;
        const char* label;          // the layout's text of the item
        const char* dialogTitle;    // the file dialog it opens; empty: none
        const char* pattern;
        bool saving;
    };
    const Case cases[] {
        { ProgramMenuItem::importProgram, "Import Program", "Import Program", "*.xml", false },
        { ProgramMenuItem::exportProgram, "Export Program", "Export Program", "*.xml", true },
        { ProgramMenuItem::revertProgram, "Revert Program", "", "", false },
        { ProgramMenuItem::initializeProgram, "Initialize Program", "", "", false },
        { ProgramMenuItem::importBank, "Import Bank", "", "", false },   // asks first
        { ProgramMenuItem::exportBank, "Export Bank", "Export Bank", "*.xml", true },
        { ProgramMenuItem::reloadFactoryBank, "Reload factory Bank", "", "", false },   // asks first
        { ProgramMenuItem::exportV1Program, "Export V1 Program", "Export V1 Program", "*.ZW6Program", true },
        { ProgramMenuItem::importV1Program, "Import V1 Program", "Import V1 Program", "*.ZW6Program", false },
        { ProgramMenuItem::exportV1Bank, "Export V1 Bank", "Export V1 Bank", "*.ZW6Bank", true },
        { ProgramMenuItem::importV1Bank, "Import V1 Bank", "", "", false },   // asks first
        { ProgramMenuItem::downloadFromCloud, "Download from Cloud", "", "", false },
        { ProgramMenuItem::uploadToCloud, "Upload to Cloud", "", "", false },
    };

    ProgramsBench b;
    auto* menu = dynamic_cast<QvoSlideMenu*> (b.surface.findComponent ("menu_ProgramMenu", b.surface.getPanelByTabName ("PROGRAMS"), 0));
    ASSERT_NE (menu, nullptr);

    juce::StringArray controlEvents;
    b.surface.onControlEvent = [&] (const juce::String&, const juce::String& id, double) { controlEvents.add (id); };

    // The exports of one program need a selected row.
    b.page.setSelectedRow (1);

    int itemsInMenu = 0;
    for (int i = 0; i < menu->getNumItems(); ++i)
        itemsInMenu += dynamic_cast<QvoSlideMenu::MenuSeparator*> (menu->getItem (i)) == nullptr ? 1 : 0;
    EXPECT_EQ (itemsInMenu, (int) std::size (cases)) << "every item of the menu has its name";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::Label* shown = nullptr;
        for (int i = 0; i < menu->getNumItems(); ++i)
            if (menu->getItem (i)->getText() == c.label)
                shown = menu->getItem (i);
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->getComponentID().getIntValue(), (int) c.item);

        // The menu delivers the item's ID.
        ASSERT_TRUE (menu->onItemSelected != nullptr);
        menu->onItemSelected ((int) c.item);
        settle();

        const auto* request = b.fileDialogs.getOpenRequest();
        if (juce::String (c.dialogTitle).isEmpty())
        {
            EXPECT_EQ (request, nullptr);
        }
        else
        {
            ASSERT_NE (request, nullptr);
            EXPECT_EQ (request->title, c.dialogTitle);
            EXPECT_EQ (request->pattern, c.pattern);
            EXPECT_EQ (request->saving, c.saving);
            b.closeFileDialog();
        }
        if (b.dialog.isVisible())
            b.answerDialog (false);
    }

    // The cloud items go to the control events as the exchange buttons would.
    EXPECT_EQ (controlEvents, juce::StringArray ({ "btn_Cloud_Program_Download", "btn_Cloud_Program_Upload" }));
}

TEST (ProgramsPage, TheRowButtonsActOnTheRowTheTableSelected)
{
    ProgramsBench b;
    const auto before = b.names();
    ASSERT_GE (before.size(), 3);

    // The table's selection is the page's row.
    b.table().getTableListBox().selectRow (1);
    EXPECT_EQ (b.page.getSelectedRow(), 1);

    b.page.handle (PageBench::press ("btn_Program_MoveDown"), 1.0);
    EXPECT_EQ (b.bank().getProgramName (1), before[2]);
    EXPECT_EQ (b.bank().getProgramName (2), before[1]);

    // The rebuilt table has no selection, and the page no row, until one is selected.
    EXPECT_EQ (b.page.getSelectedRow(), -1);
    b.table().getTableListBox().selectRow (2);
    b.page.handle (PageBench::press ("btn_Program_MoveUp"), 1.0);
    EXPECT_EQ (b.names(), before);

    b.table().getTableListBox().selectRow (1);

    // Deleting asks; the row asked about goes even when the selection moves meanwhile.
    b.page.handle (PageBench::press ("btn_Program_Delete"), 1.0);
    ASSERT_TRUE (b.dialog.isVisible());
    EXPECT_EQ (b.dialog.getTitle(), "DELETE PROGRAM?");
    b.page.setSelectedRow (2);
    b.answerDialog (true);
    EXPECT_EQ (b.bank().getNumPrograms(), before.size() - 1);
    EXPECT_FALSE (b.names().contains (before[1]));
    EXPECT_TRUE (b.names().contains (before[2]));

    // Without a row nothing moves and nothing is asked.
    b.page.setSelectedRow (-1);
    const auto now = b.names();
    for (auto* id : { "btn_Program_MoveUp", "btn_Program_MoveDown", "btn_Program_Delete" })
        b.page.handle (PageBench::press (id), 1.0);
    EXPECT_FALSE (b.dialog.isVisible());
    EXPECT_EQ (b.names(), now);
}

TEST (ProgramsPage, TheStorePromptOffersTheSelectorsNameAndStoresTheAnswer)
{
    ProgramsBench b;
    b.page.handle (PageBench::press ("cmb_SelectProgram", 3.0), 3.0);
    EXPECT_EQ (b.processor.getCurrentProgram(), 2);
    b.page.showCurrentProgram();
    const auto name = b.bank().getProgramName (2);
    EXPECT_EQ (b.selector().getText(), name);

    b.page.handle (PageBench::press ("btn_Write"), 1.0);
    ASSERT_EQ (b.prompts.size(), 1u);
    EXPECT_EQ (b.prompts[0].label, "Save Program as:");
    EXPECT_EQ (b.prompts[0].initialText, name);

    // An empty name stores nothing; a new name is stored and becomes the current program.
    const int count = b.bank().getNumPrograms();
    b.prompts[0].onOk ("");
    EXPECT_EQ (b.bank().getNumPrograms(), count);
    b.prompts[0].onOk ("Gospel Sunday");
    EXPECT_EQ (b.bank().getNumPrograms(), count + 1);
    EXPECT_EQ (b.bank().getProgramName (b.processor.getCurrentProgram()), "Gospel Sunday");
    EXPECT_TRUE (MessagePump::until ([&] { return b.heard.contains (ActionMessages::programChanged); }));
}

TEST (ProgramsPage, AnOutcomeNamesTheImportedProgramOrSelectsTheNewBanksFirst)
{
    ProgramsBench b;
    b.processor.setCurrentProgram (3);

    CommandOutcome imported;
    imported.importedProgramName = "From a friend";
    b.page.showOutcome (imported);
    EXPECT_EQ (b.selector().getText(), "From a friend");
    EXPECT_EQ (b.processor.getCurrentProgram(), 3);

    CommandOutcome replaced;
    replaced.bankReplaced = true;
    b.page.showOutcome (replaced);
    EXPECT_EQ (b.processor.getCurrentProgram(), 0);
}
