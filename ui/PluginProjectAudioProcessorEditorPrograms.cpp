// The program table, the program selector's list and the program-files menu.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::refreshProgramTable()
{
}

void PluginProjectAudioProcessorEditor::handleProgramMenu (int)
{
}
