// The help pages, the help view and the manual export.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/ManualExport.h"
#include "widgets/QvoHtmlTextEdit.h"

#include <regex>

void PluginProjectAudioProcessorEditor::fillHelpPages()
{
    // The order of the search and of the exported manual.
    helpPages = { "help.htm",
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

void PluginProjectAudioProcessorEditor::setupHelpView (QvoHtmlTextEdit& helpView)
{
    helpHistory.view = &helpView;

    auto& text = helpView.getTextEditor();
    text.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFFFFF00));
    text.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFF000000));
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1A1818));

    // Web links never get here: the view opens them in the system's browser itself.
    helpView.onLinkClicked = [this] (const juce::String& target) { helpHistory.showPage (target, false); };

    helpHistory.showPage ("help.htm", false);
}

void PluginProjectAudioProcessorEditor::showHelpPage (const juce::String& pageName)
{
    helpHistory.showPage (pageName, false);
}

void PluginProjectAudioProcessorEditor::helpGoBack()
{
    helpHistory.goBack();
}

bool PluginProjectAudioProcessorEditor::findInHelp (const juce::String& text, const juce::String& startPage)
{
    if (helpHistory.view == nullptr)
        return false;

    // An unknown start page searches from the first page, as an empty one does.
    const int first = startPage.isEmpty() ? 0 : helpPages.indexOf (startPage) + 1;

    // Only what the reader sees is searched: tags go, entities stay as written.
    static const std::regex tags ("<[^>]*>");

    for (int i = first; i < helpPages.size(); ++i)
    {
        const auto& page = helpPages[i];
        const auto visible = juce::String (std::regex_replace (HelpHistory::loadPageText (page).toStdString(), tags, ""));

        if (text.isNotEmpty() && ! visible.containsIgnoreCase (text))
            continue;

        helpHistory.showPage (page, false);
        helpHistory.view->findText (text, false);
        return true;
    }

    return false;
}

juce::String PluginProjectAudioProcessorEditor::currentHelpPage() const
{
    return helpHistory.currentPage;
}

void PluginProjectAudioProcessorEditor::exportManual (int format)
{
    const auto folder = ChooserLocations::startFolder (lastUserDirectory);
    FileChooserRequest request;
    request.saving = true;

    if (format == 0)
    {
        request.title = "Select destination file";
        request.startLocation = folder.getChildFile ("ZW6-II_Manual.htm");
        request.confirmOverwrite = false;   // the manual is replaced without a question

        launchFileChooser (request, lastUserDirectory, "lastUserDirectory", [this] (const juce::Array<juce::File>& files)
        {
            const auto target = files.getFirst();
            const bool written = ManualExport::writeHtml (target, helpPages, juce::Time::getCurrentTime());
            helpHistory.showPage (helpHistory.currentPage, false);
            // A failed export shows nothing, and there is then no document to open.
            if (written)
                ManualExport::openInBrowser (juce::URL (target));
        });
        return;
    }

    request.title = "Export Manual in PNG format";
    request.pattern = "*.png";
    request.startLocation = folder.getChildFile ("ZW6-II Manual");

    launchFileChooser (request, lastUserDirectory, "lastUserDirectory", [this] (const juce::Array<juce::File>& files)
    {
        if (auto* view = helpHistory.view)
        {
            ManualExport::renderAllPages (*view, helpPages);
            view->exportToPng (juce::URL (files.getFirst()));
            helpHistory.showPage (helpHistory.currentPage, false);
        }
    });
}
