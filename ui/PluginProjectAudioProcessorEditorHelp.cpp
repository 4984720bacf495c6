// The help entry points: the help page owns its pages, history and search.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "ui/HelpPage.h"

// Every help entry point hands straight over to helpPage without checking it, so the help page
// must exist before any of these is called.
void PluginProjectAudioProcessorEditor::fillHelpPages()
{
    helpPage->fillPages();
}

void PluginProjectAudioProcessorEditor::setupHelpView (QvoHtmlTextEdit& helpView)
{
    helpPage->setupView (helpView);
}

// The page name is passed through as given; any lookup or history step is decided by the help
// page.
void PluginProjectAudioProcessorEditor::openHelpPage (const juce::String& pageName)
{
    helpPage->open (pageName);
}

void PluginProjectAudioProcessorEditor::showHelpPage (const juce::String& pageName)
{
    helpPage->showPage (pageName);
}

void PluginProjectAudioProcessorEditor::helpGoBack()
{
    helpPage->goBack();
}

// The result is the help page's own answer, passed back unchanged.
bool PluginProjectAudioProcessorEditor::findInHelp (const juce::String& text, const juce::String& startPage)
{
    return helpPage->find (text, startPage);
}

juce::String PluginProjectAudioProcessorEditor::currentHelpPage() const
{
    return helpPage->currentPage();
}

// The format number goes through as is; the help page decides what it means.
void PluginProjectAudioProcessorEditor::exportManual (int format)
{
    helpPage->exportManual (format);
}
