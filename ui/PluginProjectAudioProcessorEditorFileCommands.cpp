// The file commands of the MIDI map, session recorder and audio player pages: each page
// opens its file dialog and acts on the chosen file; these entry points hand over to it.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/AudioPlayerPage.h"
#include "ui/MidiMapPage.h"
#include "ui/SessionRecorderPage.h"

void PluginProjectAudioProcessorEditor::exportMidiMapFile()
{
    if (midiMapPage != nullptr)
        midiMapPage->exportFile();
}

void PluginProjectAudioProcessorEditor::importMidiMapFile()
{
    if (midiMapPage != nullptr)
        midiMapPage->importFile();
}

void PluginProjectAudioProcessorEditor::loadMidiFileCommand()
{
    sessionRecorderPage->loadMidiFile();
}

void PluginProjectAudioProcessorEditor::saveMidiFileCommand()
{
    sessionRecorderPage->saveMidiFile();
}

void PluginProjectAudioProcessorEditor::renderWavFileCommand()
{
    sessionRecorderPage->renderWavFile();
}

void PluginProjectAudioProcessorEditor::loadAudioFilesCommand()
{
    audioPlayerPage->loadFiles();
}
