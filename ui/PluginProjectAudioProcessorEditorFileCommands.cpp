// The file commands of the MIDI map, session recorder and audio player pages: each
// asks for a file and acts on it. Not built yet: the buttons open no dialog until then.

#include "ui/PluginProjectAudioProcessorEditor.h"

void PluginProjectAudioProcessorEditor::exportMidiMapFile()
{
}

void PluginProjectAudioProcessorEditor::importMidiMapFile()
{
}

void PluginProjectAudioProcessorEditor::loadMidiFileCommand()
{
}

void PluginProjectAudioProcessorEditor::saveMidiFileCommand()
{
}

void PluginProjectAudioProcessorEditor::renderWavFileCommand()
{
}

void PluginProjectAudioProcessorEditor::loadAudioFilesCommand()
{
}
