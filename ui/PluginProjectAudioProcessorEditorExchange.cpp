// The preset exchange overlay that the cloud buttons open. Not built yet: the buttons
// do nothing until then.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::openPresetExchange (const juce::String&)
{
}
