// The help pages and the help view.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::fillHelpPages()
{
}

void PluginProjectAudioProcessorEditor::setupHelpView (QvoHtmlTextEdit&)
{
}
