// The file commands of the MIDI map, session recorder and audio player pages. Each opens
// a file dialog; its act step (MediaFileCommands) runs when a file was chosen.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "ui/AudioPlayerPage.h"
#include "ui/EditorFileDialogs.h"
#include "ui/SessionRecorderPage.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/MediaFileCommands.h"

namespace
{
FileChooserRequest request (const char* title, const char* pattern, bool saving, const juce::File& start)
{
    FileChooserRequest r;
    r.title = title;
    r.pattern = pattern;
    r.saving = saving;
    r.startLocation = start;
    return r;
}

juce::File folderFrom (const juce::String& remembered)
{
    return ChooserLocations::startFolder (remembered);
}
}

void PluginProjectAudioProcessorEditor::exportMidiMapFile()
{
    if (audioProcessor.midiMapManager == nullptr)
        return;

    auto& lastUserDirectory = fileDialogs->lastUserDirectory;
    const auto programName = audioProcessor.programManager != nullptr ? audioProcessor.programManager->getCurrentProgramName()
                                                                       : juce::String (ProgramBank::notLoadedName);
    launchFileChooser (request ("Export Map File", "*.xml", true, MediaFileCommands::mapExportStartLocation (lastUserDirectory, programName)),
                       lastUserDirectory, "lastUserDirectory",
                       [this] (const juce::Array<juce::File>& files)
                       {
                           showOutcome (MediaFileCommands::exportMidiMap (*audioProcessor.midiMapManager, files.getFirst()));
                       });
}

void PluginProjectAudioProcessorEditor::importMidiMapFile()
{
    if (audioProcessor.midiMapManager == nullptr)
        return;

    auto& lastUserDirectory = fileDialogs->lastUserDirectory;
    launchFileChooser (request ("Import Map File", "*.xml", false, folderFrom (lastUserDirectory)),
                       lastUserDirectory, "lastUserDirectory",
                       [this] (const juce::Array<juce::File>& files)
                       {
                           const auto outcome = MediaFileCommands::importMidiMap (*audioProcessor.midiMapManager, files.getFirst());
                           if (outcome.showsDialog())
                               showOutcome (outcome);
                           else
                               refreshMidiMapTable();
                       });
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
