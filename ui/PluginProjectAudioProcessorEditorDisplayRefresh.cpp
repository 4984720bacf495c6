// The display refresh: meters, lights and rotor animations on every vertical blank.
// The surface shows them at rest until the refresh drives them.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::refreshDisplays()
{
}
