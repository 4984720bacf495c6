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

// Storing a sub-preset under a typed name is not built yet; the prompt's answer is
// dropped until then.
void PluginProjectAudioProcessorEditor::storeNamedSubPreset (const juce::String&, const juce::String&)
{
}
