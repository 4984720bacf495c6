// The MIDI map table, quick MIDI learn, the drawbar preset icons and the sub-preset lists.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::refreshMidiMapTable()
{
}

void PluginProjectAudioProcessorEditor::startQuickMidiLearn (const juce::String&)
{
}

void PluginProjectAudioProcessorEditor::refreshDrawbarPresetIcons()
{
}

void PluginProjectAudioProcessorEditor::refreshSubPresetLists()
{
}
