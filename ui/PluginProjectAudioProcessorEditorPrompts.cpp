// Value-entry prompts and the settings page's controls.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::showValueEntry (QvoLongPressSlider&)
{
}

void PluginProjectAudioProcessorEditor::setupValuePrompts()
{
}

void PluginProjectAudioProcessorEditor::loadSettingsControls()
{
}
