// The help pages and the help view.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::fillHelpPages()
{
}

void PluginProjectAudioProcessorEditor::setupHelpView (QvoHtmlTextEdit&)
{
}

// The help history is not built yet: no page is shown, searched or exported, and the
// control events that ask for one change only the tab.
void PluginProjectAudioProcessorEditor::showHelpPage (const juce::String&)
{
}

void PluginProjectAudioProcessorEditor::helpGoBack()
{
}

bool PluginProjectAudioProcessorEditor::findInHelp (const juce::String&, const juce::String&)
{
    return false;
}

juce::String PluginProjectAudioProcessorEditor::currentHelpPage() const
{
    return {};
}

void PluginProjectAudioProcessorEditor::exportManual (int)
{
}
