// The help page on its own, over the shipped surface: the tab that closing help returns
// to, the search prompt and its answer, and a page without a surface.

#include "PageBench.h"

#include "ui/HelpPage.h"
#include "widgets/QvoHtmlTextEdit.h"

#include <gtest/gtest.h>

using namespace PageTesting;

namespace
{
    struct HelpBench : PageBench
    {
        HelpBench()
        {
            page.fillPages();
            view = dynamic_cast<QvoHtmlTextEdit*> (surface.findComponent ("text_Help", surface.getPanelByTabName ("HELP"), 0));
            if (view != nullptr)
                page.setupView (*view);
        }

        HelpPage page { context() };
        QvoHtmlTextEdit* view = nullptr;
    };
}

TEST (HelpPage, ClosingHelpReturnsToThePageItWasOpenedFrom)
{
    struct Case
    {
        const char* openedOn;   // the tab shown when help is opened
        const char* button;     // the control that opens help
        const char* shownPage;  // the help page it shows
        const char* closesTo;   // the tab that the close button shows
    };
    const Case cases[] {
        { "PROGRAMS", "btn_ProgramFiles_Help", "help_files.htm", "PROGRAMS" },
        { "SETTINGS", "btn_Settings_Help", "help_global_settings.htm", "SETTINGS" },
        { "AUDITION", "btn_Audition_Help", "help_session_recorder.htm", "AUDITION" },
        // Help's own button closes back to the main page, wherever it was pressed.
        { "PROGRAMS", "btn_Help", "help.htm", "MAIN" },
        { "SETTINGS", "btn_Help", "help.htm", "MAIN" },
    };

    HelpBench b;
    ASSERT_NE (b.view, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.button) + " on " + c.openedOn);
        b.surface.showPanel (c.openedOn);
        ASSERT_EQ (b.currentTabName(), c.openedOn);

        b.page.showPage ("help.htm");
        b.page.handle (PageBench::press (c.button), 1.0);
        EXPECT_EQ (b.currentTabName(), "HELP");
        EXPECT_EQ (b.page.currentPage(), c.shownPage);

        b.page.handle (PageBench::press ("btn_Help_close"), 1.0);
        EXPECT_EQ (b.currentTabName(), c.closesTo);
    }
}

TEST (HelpPage, TheSearchPromptsWithTheLastTextAndShowsThePageThatHoldsTheAnswer)
{
    HelpBench b;
    ASSERT_NE (b.view, nullptr);

    b.page.handle (PageBench::press ("btn_Help_search"), 1.0);
    ASSERT_EQ (b.prompts.size(), 1u);
    EXPECT_EQ (b.prompts[0].label, "Search: ");
    EXPECT_EQ (b.prompts[0].initialText, "");

    // Not on the page shown: the search goes on through the pages in order.
    b.prompts[0].onOk ("Memphis");
    EXPECT_EQ (b.page.currentPage(), "help_edit_effects.htm");
    EXPECT_EQ (b.view->lastSearchText(), "Memphis");

    // The next prompt offers the text searched last.
    b.page.handle (PageBench::press ("btn_Help_search"), 1.0);
    ASSERT_EQ (b.prompts.size(), 2u);
    EXPECT_EQ (b.prompts[1].initialText, "Memphis");

    // A text on no page leaves the page shown; searching on says it has ended.
    b.prompts[1].onOk ("no organist writes this");
    EXPECT_EQ (b.page.currentPage(), "help_edit_effects.htm");
    b.page.handle (PageBench::press ("btn_Help_next"), 1.0);
    EXPECT_TRUE (b.dialog.isVisible());
    EXPECT_EQ (b.dialog.getTitle(), "End of search");

    // Home and back walk the history the search made.
    b.page.handle (PageBench::press ("btn_Help_home"), 1.0);
    EXPECT_EQ (b.page.currentPage(), "help.htm");
    b.page.handle (PageBench::press ("btn_Help_back"), 1.0);
    EXPECT_EQ (b.page.currentPage(), "help_edit_effects.htm");
}

TEST (HelpPage, WithoutASurfaceOrAViewEveryActionDoesNothing)
{
    PageBench b;
    HelpPage page (b.context (false));
    page.fillPages();
    ASSERT_FALSE (page.getPages().isEmpty());

    for (auto* id : { "btn_Help", "btn_ProgramFiles_Help", "btn_Help_close", "btn_Help_search", "btn_Help_next",
                      "btn_Help_back", "btn_Help_home" })
        page.handle (PageBench::press (id), 1.0);

    EXPECT_FALSE (page.find ("organ", {}));
    EXPECT_EQ (page.currentPage(), "");
    EXPECT_EQ (page.getReturnTab(), 0);
    EXPECT_TRUE (b.prompts.empty());
    EXPECT_EQ (b.currentTabName(), "MAIN");
}
