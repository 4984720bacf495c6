// The help browser on a real editor: links, history with scroll positions, search across
// pages, and the manual export through the editor's own file dialogs.

#include "../programs/ProgramsEditorFixture.h"

#include "support/ScopedImmutable.h"
#include "support/TestOutput.h"
#include "ui/editor/HelpHistory.h"
#include "ui/editor/ManualExport.h"
#include "widgets/QvoHtmlTextEdit.h"

#include <regex>

using ProgramsFixture::EditorOnScreen;

namespace
{
const juce::StringArray manualPages { "help.htm", "help_main_screen.htm", "help_files.htm", "help_edit_organ.htm",
                                      "help_edit_effects.htm", "help_remote_input.htm", "help_session_recorder.htm",
                                      "help_audio_player.htm", "help_cloud.htm", "help_global_settings.htm",
                                      "help_midi_map.htm", "help_midi_processor.htm", "help_eula.htm" };

struct HelpOnScreen : EditorOnScreen
{
    HelpOnScreen()
    {
        editor->getSurface()->showPanel ("HELP");
        settle();
        view = dynamic_cast<QvoHtmlTextEdit*> (editor->getSurface()->findPanelChild ("text_Help"));
    }

    juce::String shownText() { return view->getTextEditor().getText(); }

    /** Clicks the first link to that page with the mouse, as a reader would; the view's
        scroll position at the click, or -1 when the page has no such link. */
    int clickLink (const juce::String& target)
    {
        for (const auto& link : view->getLinks())
            if (link.target == target)
            {
                auto& text = view->getTextEditor();
                const auto caret = text.getCaretRectangleForCharIndex (link.start);
                // The link may lie below the visible part: bring it into view first.
                view->getViewport().setViewPosition (0, juce::jmax (0, caret.getY() - 40));
                settle();
                const int position = view->getViewport().getViewPositionY();
                click (pointIn (text, caret.getCentre().translated (2, 0)));
                return position;
            }
        return -1;
    }

    QvoHtmlTextEdit* view = nullptr;
};

/** What the exports open in the system's web browser while this lives, instead of
    opening it. */
struct BrowserCatcher
{
    BrowserCatcher() { ManualExport::openInBrowser = [this] (const juce::URL& url) { opened.add (url); }; }
    ~BrowserCatcher() { ManualExport::openInBrowser = kept; }

    juce::Array<juce::URL> opened;
    const std::function<void (const juce::URL&)> kept = ManualExport::openInBrowser;
};
}

TEST (HelpBrowser, LinksHistoryAndScrollPositions)
{
    HelpOnScreen s;
    auto& editor = *s.editor;
    ASSERT_NE (s.view, nullptr);

    // The home page is shown at start, and back on it does nothing.
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");
    EXPECT_TRUE (s.shownText().contains ("User's Manual"));
    const auto home = s.shownText();
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");
    EXPECT_EQ (s.shownText(), home);

    // A link clicked with the mouse opens its page at the top.
    ASSERT_GE (s.clickLink ("help_midi_map.htm"), 0);
    EXPECT_EQ (editor.currentHelpPage(), "help_midi_map.htm");
    EXPECT_TRUE (s.shownText().contains ("MIDI Controller Map"));
    EXPECT_EQ (s.view->getViewport().getViewPositionY(), 0);

    // Scrolled down, left by a link, and back: the same place again.
    s.view->getViewport().setViewPosition (0, 260);
    const int leftAt = s.clickLink ("help_midi_processor.htm");
    ASSERT_GT (leftAt, 0);
    EXPECT_EQ (editor.currentHelpPage(), "help_midi_processor.htm");
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help_midi_map.htm");
    EXPECT_EQ (s.view->getViewport().getViewPositionY(), leftAt);

    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");

    // A page that is not embedded says so and still becomes the current page.
    editor.showHelpPage ("help_missing.htm");
    EXPECT_EQ (editor.currentHelpPage(), "help_missing.htm");
    EXPECT_EQ (s.shownText(), "File help_missing.htm not found!");
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");

    // The home button of the HELP page, through the control events.
    editor.showHelpPage ("help_cloud.htm");
    editor.handleControlEvent ("ZW62", "btn_Help_home", 1.0);
    EXPECT_EQ (editor.currentHelpPage(), "help.htm");
    editor.handleControlEvent ("ZW62", "btn_Help_back", 1.0);
    EXPECT_EQ (editor.currentHelpPage(), "help_cloud.htm");

    // Pages with pictures of the surface, for a person to look at.
    for (const char* page : { "help_main_screen.htm", "help_remote_input.htm" })
    {
        editor.showHelpPage (page);
        s.settle();
        EXPECT_GT (s.view->getNumImages(), 0) << page;
        TestOutput::writePng (editor.createComponentSnapshot (editor.getLocalBounds()), "help", juce::String (page) + ".png");
    }
}

TEST (HelpBrowser, SearchLooksAtTheTextOfThePagesInOrder)
{
    HelpOnScreen s;
    auto& editor = *s.editor;
    ASSERT_NE (s.view, nullptr);

    struct Case
    {
        const char* text;
        const char* startPage;
        bool found;
        const char* shownPage;
    };
    const Case cases[] {
        { "href", "", false, "help.htm" },                      // only inside tags
        { "img", "", false, "help.htm" },
        { "paradise mod", "", true, "help_edit_organ.htm" },    // letter case ignored
        { "paradise mod", "help_edit_organ.htm", false, "help.htm" },
        { "&lt;VALUE", "", true, "help_cloud.htm" },            // entities stay as written
        { "loopback", "help_nowhere.htm", true, "help_remote_input.htm" },  // unknown start: from the first
        { "", "help_cloud.htm", true, "help_global_settings.htm" },         // empty: the next page
        { "", "help_eula.htm", false, "help.htm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " after " + c.startPage);
        editor.showHelpPage ("help.htm");
        EXPECT_EQ (editor.findInHelp (c.text, c.startPage), c.found);
        EXPECT_EQ (editor.currentHelpPage(), c.shownPage);
    }

    // A hit selects the text on its page.
    editor.showHelpPage ("help.htm");
    ASSERT_TRUE (editor.findInHelp ("Memphis", ""));
    EXPECT_EQ (editor.currentHelpPage(), "help_edit_effects.htm");
    const auto selected = s.view->getTextEditor().getHighlightedRegion();
    EXPECT_EQ (s.shownText().substring (selected.getStart(), selected.getEnd()).toLowerCase(), "memphis");
    EXPECT_EQ (s.view->lastSearchText(), "Memphis");

    // Next goes through the remaining hits of the page and then the later pages; after
    // the last one the search ends with a message.
    juce::StringArray visited;
    for (int i = 0; i < 40 && ! editor.getDialog().isVisible(); ++i)
    {
        editor.handleControlEvent ("ZW62", "btn_Help_next", 1.0);
        visited.addIfNotAlreadyThere (editor.currentHelpPage());
        s.settle();
    }
    EXPECT_TRUE (editor.getDialog().isVisible());
    EXPECT_EQ (editor.getDialog().getTitle(), "End of search");
    // "Memphis" is on the effects page only.
    EXPECT_EQ (visited, juce::StringArray ("help_edit_effects.htm"));
}

TEST (HelpBrowser, ManualExportsAsOneHtmlFile)
{
    HelpOnScreen s;
    auto& editor = *s.editor;
    ASSERT_NE (s.view, nullptr);

    BrowserCatcher browser;
    auto& opened = browser.opened;

    editor.showHelpPage ("help_files.htm");
    const auto target = s.files.getChildFile ("ZW6-II_Manual.htm");
    target.replaceWithText ("an older export that is replaced without a question");

    editor.handleControlEvent ("ZW62", "cmb_Help_export", 1.0);
    auto* request = editor.getOpenFileChooser();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Select destination file");
    EXPECT_EQ (request->startLocation.getFileName(), "ZW6-II_Manual.htm");
    EXPECT_EQ (request->flags() & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    ASSERT_TRUE (s.chooseFile (target));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const std::string file (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // The head, and the closing text at the very end: no zero byte anywhere.
    EXPECT_EQ (file.rfind ("<html>\n<head>\n<style>\nbody { font-family: Verdana, Arial; background-color: #202020; color: #F0F0F0}\n"
                           "a { color: yellow}\n</style>\n<a name=\"help.htm\"></a>\n\n", 0), 0u);
    ASSERT_GE (file.size(), 9u);
    EXPECT_EQ (file.substr (file.size() - 9), std::string ("\n</html>\n"));
    EXPECT_EQ (std::count (file.begin(), file.end(), '\0'), 0);
    EXPECT_TRUE (std::regex_search (file, std::regex (R"(Exported by ZW6-II version 2\.3\.0 - Date: \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}\n\n</body>\n</html>\n)")));

    // Each page behind an anchor of its name, in the order of the list; links go to anchors.
    size_t last = 0;
    for (const auto& page : manualPages)
    {
        const auto anchor = "<a name=\"" + page.toStdString() + "\"></a>\n\n";
        const auto at = file.find (anchor);
        ASSERT_NE (at, std::string::npos) << page;
        EXPECT_GE (at, last) << page;
        last = at;
        const auto text = HelpHistory::loadPageText (page).substring (0, 30).toStdString();
        EXPECT_EQ (file.compare (at + anchor.size(), text.size(), text), 0) << page;
    }
    EXPECT_NE (file.find ("href=\"#help_midi_map.htm\""), std::string::npos);
    EXPECT_EQ (file.find ("href=\"help_"), std::string::npos);
    EXPECT_EQ (file.find ("href=\"help.htm"), std::string::npos);
    EXPECT_EQ (std::count_if (manualPages.begin(), manualPages.end(),
                              [&] (const juce::String& p) { return file.find ("href=\"#" + p.toStdString()) != std::string::npos; }),
               manualPages.size());
    // Pictures travel inside the file.
    EXPECT_FALSE (std::regex_search (file, std::regex (R"re(src="(?!data:))re")));

    // Opened in the browser; the folder is remembered; the page shown is shown again.
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].getLocalFile(), target);
    EXPECT_EQ (s.processor.getGlobalSetting ("lastUserDirectory", {}), s.files.getFullPathName());
    EXPECT_EQ (editor.currentHelpPage(), "help_files.htm");
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help_files.htm");
    editor.helpGoBack();
    EXPECT_NE (editor.currentHelpPage(), "help_files.htm");

    // The next dialog starts in the folder of the export; cancelled, it writes nothing.
    target.deleteFile();
    editor.exportManual (1);
    ASSERT_NE (editor.getOpenFileChooser(), nullptr);
    EXPECT_EQ (editor.getOpenFileChooser()->startLocation, s.files.getChildFile ("ZW6-II Manual"));
    EXPECT_TRUE (s.closeFileDialog());
    editor.exportManual (0);
    EXPECT_TRUE (s.closeFileDialog());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (opened.size(), 1);

    // A folder in place of the file is left alone and nothing is opened.
    const auto folder = s.files.getChildFile ("folder.htm");
    folder.createDirectory();
    EXPECT_FALSE (ManualExport::writeHtml (folder, manualPages, juce::Time::getCurrentTime()));
    EXPECT_TRUE (folder.isDirectory());
}

TEST (HelpBrowser, ManualExportsAsOnePngImage)
{
    HelpOnScreen s;
    auto& editor = *s.editor;
    ASSERT_NE (s.view, nullptr);
    editor.showHelpPage ("help_midi_map.htm");
    const int onePage = s.view->getTextHeight();

    // The PNG dialog asks before replacing a file.
    editor.handleControlEvent ("ZW62", "cmb_Help_export", 2.0);
    auto* request = editor.getOpenFileChooser();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->title, "Export Manual in PNG format");
    EXPECT_EQ (request->pattern, "*.png");
    EXPECT_EQ (request->startLocation.getFileName(), "ZW6-II Manual");
    EXPECT_NE (request->flags() & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    const auto target = s.files.getChildFile ("manual.png");
    ASSERT_TRUE (s.chooseFile (target));
    const auto image = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getHeight(), onePage * 5);   // the whole manual, not the page shown

    // The view is back on its page, with one more entry for it.
    EXPECT_EQ (editor.currentHelpPage(), "help_midi_map.htm");
    EXPECT_EQ (s.view->getTextHeight(), onePage);
    editor.helpGoBack();
    EXPECT_EQ (editor.currentHelpPage(), "help_midi_map.htm");

    // The top of the manual, for a person to look at.
    TestOutput::writePng (image.getClippedImage ({ 0, 0, image.getWidth(), juce::jmin (image.getHeight(), 1400) }),
                          "help", "manual_top.png");
}

TEST (HelpBrowser, AManualThatCannotBeWrittenIsToldAndNothingIsOpened)
{
    HelpOnScreen s;
    auto& editor = *s.editor;
    ASSERT_NE (s.view, nullptr);

    BrowserCatcher browser;

    struct Case { const char* format; double item; const char* fileName; };
    const Case cases[] { { "HTML", 1.0, "manual.htm" }, { "PNG", 2.0, "manual.png" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        editor.showHelpPage ("help_cloud.htm");
        const auto target = s.files.getChildFile (c.fileName);

        // The folder takes no new file, as a read-only disk or a full one.
        ScopedImmutable readOnly (s.files);
        if (! readOnly.isApplied())
            GTEST_SKIP() << ScopedImmutable::skipReason;

        editor.handleControlEvent ("ZW62", "cmb_Help_export", c.item);
        ASSERT_TRUE (s.chooseFile (target));
        ASSERT_TRUE (MessagePump::until ([&] { return s.dialog().isVisible(); })) << "the failed export was not told";
        EXPECT_EQ (s.dialog().getTitle(), "ERROR!");
        EXPECT_EQ (s.dialog().getText(), "The manual could not be written to " + target.getFullPathName() + ".");
        s.dialog().hideDialog();

        readOnly.release();
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (editor.currentHelpPage(), "help_cloud.htm") << "the page shown before is shown again";
    }
    EXPECT_TRUE (browser.opened.isEmpty()) << "a document that was not written was opened";
}

TEST (ManualExport, DateLine)
{
    EXPECT_EQ (ManualExport::dateText (juce::Time (2026, 0, 5, 9, 3, 7)), "5 Jan 2026 9:03:07");
    EXPECT_EQ (ManualExport::dateText (juce::Time (2025, 11, 31, 23, 59, 0)), "31 Dec 2025 23:59:00");
}
