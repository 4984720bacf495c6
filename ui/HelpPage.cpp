// The help pages, the help view, its search and the manual export.

#include "ui/HelpPage.h"

#include "ui/EditorFileDialogs.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/ManualExport.h"
#include "ui/layout/PluginUI.h"
#include "widgets/QvoDialogWindow.h"
#include "widgets/QvoHtmlTextEdit.h"

#include <regex>

using ControlDispatch::Action;

// The context is moved in and kept for the page's life. The page list stays empty until fillPages
// runs, and until then find searches nothing and returns false.
HelpPage::HelpPage (EditorPageContext c) : context (std::move (c)) {}

// Each call replaces the whole list with the same thirteen names, so calling it again changes
// nothing.
void HelpPage::fillPages()
{
    // The order of the search and of the exported manual.
    pages = { "help.htm",
              "help_main_screen.htm",
              "help_files.htm",
              "help_edit_organ.htm",
              "help_edit_effects.htm",
              "help_remote_input.htm",
              "help_session_recorder.htm",
              "help_audio_player.htm",
              "help_cloud.htm",
              "help_global_settings.htm",
              "help_midi_map.htm",
              "help_midi_processor.htm",
              "help_eula.htm" };
}

void HelpPage::setupView (QvoHtmlTextEdit& helpView)
{
    // Stored in the history, so that showPage, goBack, find and both exports draw into this view;
    // detachView clears it when the surface goes.
    history.view = &helpView;

    auto& text = helpView.getTextEditor();
    // Search hits show as black text on yellow over the view's dark background.
    text.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFFFFF00));
    text.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFF000000));
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1A1818));

    // Web links never get here: the view opens them in the system's browser itself.
    helpView.onLinkClicked = [this] (const juce::String& target) { history.showPage (target, false); };

    // Opens on the main help page, which is also the first name in the page list.
    history.showPage ("help.htm", false);
}

//==============================================================================
void HelpPage::handle (const ControlDispatch::Decision& decision, double value)
{
    // Every help action needs the surface. While the editor has not built one, the action is
    // dropped.
    auto* surface = context.surface();
    if (surface == nullptr)
        return;

    const auto action = decision.action;

    if (action == Action::showHelp)
    {
        // Help opened from its own button closes back to the main page.
        returnTab = 0;
        surface->showPanel (decision.target);
    }
    else if (action == Action::openHelpPage)
    {
        open (decision.target);
    }
    else if (action == Action::closeHelp)
    {
        // Goes back to the tab that open noted, or to tab 0 after showHelp.
        context.selectTab (returnTab);
    }
    else if (action == Action::helpSearchPrompt)
    {
        auto* view = findView();
        // The prompt starts with the text searched last, or empty when no help view is found. The
        // answer goes to search().
        context.showTextPrompt (juce::Colour (0xF02A2A2Au), "Search: ", view != nullptr ? view->lastSearchText() : juce::String(),
                                560, 0, {}, [this] (const juce::String& text) { search (text); });
    }
    else if (action == Action::helpSearchAgain)
    {
        searchAgain();
    }
    else if (action == Action::helpBack)
    {
        goBack();
    }
    else if (action == Action::helpExport)
    {
        exportManual (0);
    }
    else if (action == Action::helpExportChoice)
    {
        // The choice control counts from 1: value 1 gives format 0 (HTML) and value 2 gives format
        // 1 (PNG). The cast truncates, so 1.9 still gives 0.
        exportManual ((int) value - 1);
    }
    else if (action == Action::helpHome)
    {
        // Shows the target page without switching panel and without changing the return tab.
        showPage (decision.target);
    }
}

void HelpPage::open (const juce::String& pageName)
{
    auto* surface = context.surface();
    if (surface == nullptr)
        return;
    // Remembers the tab that was showing before help. For example, help opened from tab 3 closes
    // back to tab 3.
    returnTab = surface->getTabs().getCurrentTabIndex();
    showPage (pageName);
    surface->showPanel ("HELP");
}

void HelpPage::showPage (const juce::String& pageName)
{
    history.showPage (pageName, false);
}

void HelpPage::goBack()
{
    history.goBack();
}

bool HelpPage::find (const juce::String& text, const juce::String& startPage)
{
    // With no view there is nothing to show a hit in, so nothing counts as found.
    if (history.view == nullptr)
        return false;

    // An unknown start page searches from the first page, as an empty one does.
    const int first = startPage.isEmpty() ? 0 : pages.indexOf (startPage) + 1;

    // Only what the reader sees is searched: tags go, entities stay as written.
    static const std::regex tags ("<[^>]*>");

    for (int i = first; i < pages.size(); ++i)
    {
        const auto& page = pages[i];
        // Each page is loaded fresh on every search. Its text goes through std::string because
        // std::regex works on std::string.
        const auto visible = juce::String (std::regex_replace (HelpHistory::loadPageText (page).toStdString(), tags, ""));

        // An empty text matches the first page searched, so that page is simply shown.
        if (text.isNotEmpty() && ! visible.containsIgnoreCase (text))
            continue;

        history.showPage (page, false);
        // The page is loaded first, so that the view can then highlight the text inside it. The
        // view's own result is not checked.
        history.view->findText (text, false);
        return true;
    }

    return false;
}

QvoHtmlTextEdit* HelpPage::findView() const
{
    auto* surface = context.surface();
    auto* page = surface != nullptr ? surface->getPanelByTabName ("HELP") : nullptr;
    if (page == nullptr)
        return nullptr;
    // Returns null when the surface, the HELP panel or text_Help is missing, or when text_Help is
    // not an HTML view.
    return dynamic_cast<QvoHtmlTextEdit*> (surface->findComponent ("text_Help", page, 0));
}

void HelpPage::search (const juce::String& text)
{
    auto* view = findView();
    // A hit in the page already shown wins. Only when it has none are the pages searched from the
    // first one.
    if (view != nullptr && view->findText (text, false))
        return;
    find (text, {});
}

void HelpPage::searchAgain()
{
    auto* view = findView();
    const auto text = view != nullptr ? view->lastSearchText() : juce::String();

    if (view != nullptr && view->findText (text, false))
        return;
    // Next come the pages after the current one. The search never wraps back to earlier pages, so
    // past the last hit the end message below is shown.
    if (find (text, currentPage()))
        return;

    if (auto* dialog = context.dialog())
        dialog->showDialog (QvoDialogWindow::selfClosingMessage, "End of search", "No more search results.", nullptr);
}

//==============================================================================
void HelpPage::exportManual (int format)
{
    auto& files = context.fileDialogs;
    const auto folder = ChooserLocations::startFolder (files.lastUserDirectory);
    FileChooserRequest request;
    request.saving = true;

    // Format 0 exports HTML. Any other value, even one out of range, takes the PNG path below.
    if (format == 0)
    {
        request.title = "Select destination file";
        request.startLocation = folder.getChildFile ("ZW6-II_Manual.htm");
        request.confirmOverwrite = false;   // the manual is replaced without a question

        // The settings key makes the chosen folder the new user folder at once, and after the
        // command the keyboard focus is reclaimed.
        files.launch (request, files.lastUserDirectory, "lastUserDirectory", [this] (const juce::Array<juce::File>& chosen)
        {
            const auto target = chosen.getFirst();
            const bool written = ManualExport::writeHtml (target, pages, juce::Time::getCurrentTime());
            history.showPage (history.currentPage, false);
            // A failed export has no document to open: it is told as every failed save is.
            if (written)
                ManualExport::openInBrowser (juce::URL (target));
            else
                tellExportFailed (target);
        });
        return;
    }

    request.title = "Export Manual in PNG format";
    request.pattern = "*.png";
    request.startLocation = folder.getChildFile ("ZW6-II Manual");

    files.launch (request, files.lastUserDirectory, "lastUserDirectory", [this] (const juce::Array<juce::File>& chosen)
    {
        // Without a view there is nothing to render, and no failure is reported.
        if (auto* view = history.view)
        {
            ManualExport::renderAllPages (*view, pages);
            const bool written = view->exportToPng (juce::URL (chosen.getFirst()));
            // renderAllPages works on the view itself, so the page being read is shown again
            // afterwards, whether or not the image was written.
            history.showPage (history.currentPage, false);
            if (! written)
                tellExportFailed (chosen.getFirst());
        }
    });
}

void HelpPage::tellExportFailed (const juce::File& target)
{
    // When the shared dialog does not exist yet, the failure is not shown.
    if (auto* dialog = context.dialog())
        dialog->showDialog (QvoDialogWindow::error, "ERROR!",
                            "The manual could not be written to " + target.getFullPathName() + ".", nullptr);
}
