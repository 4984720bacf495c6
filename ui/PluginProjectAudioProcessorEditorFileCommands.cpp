// The file commands of the MIDI map, session recorder and audio player pages. Each opens
// a file dialog; its act step (MediaFileCommands) runs when a file was chosen.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "miditools/MidiFilePlayer.h"
#include "miditools/MidiSessionRecorder.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramBank.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/CommandOutcome.h"
#include "ui/editor/MediaFileCommands.h"
#include "widgets/QvoDialogWindow.h"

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
    if (audioProcessor.midiFilePlayer == nullptr)
        return;

    launchFileChooser (request ("Load Midi File", "*.mid", false, folderFrom (lastMidiFileDirectory)),
                       lastMidiFileDirectory, "lastMidiFileDirectory",
                       [this] (const juce::Array<juce::File>& files)
                       {
                           MediaFileCommands::loadMidiFile (*audioProcessor.midiFilePlayer, files.getFirst());
                           // Plays what the player holds: the new file, or the previous
                           // sequence when the file was no MIDI file.
                           sendActionMessage ("PlayExternalMidifile");
                           sendActionMessage ("UpdateSequencer");
                       });
}

bool PluginProjectAudioProcessorEditor::sessionReadyForFileCommand()
{
    auto* player = audioProcessor.midiFilePlayer.get();
    if (player == nullptr || audioProcessor.sessionRecorder == nullptr)
        return false;

    // Recording switched on from the recorder page itself never went through the
    // audition that hands the session to the player: the save or render takes it now.
    if (player->isLoaded() || takeRecordingIntoPlayer())
        return true;

    showOutcome (MediaFileCommands::nothingRecorded (audioProcessor.sessionRecorderOn.load()));
    return false;
}

void PluginProjectAudioProcessorEditor::saveMidiFileCommand()
{
    if (! sessionReadyForFileCommand())
        return;
    if (audioProcessor.sessionRecorder->isEmpty())
    {
        showOutcome (MediaFileCommands::noSessionToSave());
        return;
    }

    launchFileChooser (request ("Save Midi File", "*.mid", true, folderFrom (lastMidiFileDirectory)),
                       lastMidiFileDirectory, "lastMidiFileDirectory",
                       [this] (const juce::Array<juce::File>& files)
                       {
                           showOutcome (MediaFileCommands::saveMidiFile (*audioProcessor.sessionRecorder, files.getFirst()));
                       });
}

void PluginProjectAudioProcessorEditor::renderWavFileCommand()
{
    if (! sessionReadyForFileCommand())
        return;

    launchFileChooser (request ("Save WAV File", "*.wav", true, folderFrom (lastAudioFileDirectory)),
                       lastAudioFileDirectory, "lastAudioFileDirectory",
                       [this] (const juce::Array<juce::File>& files)
                       {
                           // The busy dialog goes up first: the render's "CloseDialog"
                           // reaches this thread only after this step has returned.
                           dialogWindow->showDialog (QvoDialogWindow::busy, "PLEASE WAIT...",
                                                     "Please wait while the Audio Rendering process completes.", nullptr);

                           // The render replaces an existing file only once the new one is
                           // complete, so a failed render leaves the old file in place.
                           if (! audioProcessor.startSessionRender (juce::URL (files.getFirst())))
                           {
                               showOutcome (MediaFileCommands::renderAlreadyRunning());
                               return;
                           }
                           renderWatcher.expectRender (audioProcessor);
                       });
}

void PluginProjectAudioProcessorEditor::showRenderResult()
{
    const auto reason = audioProcessor.getLastRenderError();
    if (reason.isNotEmpty())
        showOutcome (MediaFileCommands::renderError (reason));
}

void PluginProjectAudioProcessorEditor::loadAudioFilesCommand()
{
    auto* player = audioProcessor.audioPlayer.get();
    if (player == nullptr)
        return;

    auto r = request ("Select file to play", "*.mp3;*.ogg;*.flac;*.m4a;*.wav;*.aif", false,
                      MediaFileCommands::audioStartLocation (*player, lastAudioFileDirectory));
    r.severalFiles = true;

    // This command keeps its folder itself (the player's file), written with the other
    // folders when the editor closes.
    launchFileChooser (r, lastAudioFileDirectory, {}, [this, player] (const juce::Array<juce::File>& files)
    {
        const auto outcome = MediaFileCommands::loadAudioFiles (*player, files);

        if (juce::isPositiveAndBelow (player->currentIndex, player->playlist.size()))
        {
            const auto& current = player->playlist.getReference (player->currentIndex);
            if (current.isLocalFile())
                lastAudioFileDirectory = CommandFiles::folderOf (current.getLocalFile());
        }

        showOutcome (outcome);
        sendActionMessage ("UpdateAudioPlayer");
    });
}
