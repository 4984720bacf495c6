/*
 * Carries out the MIDI map, MIDI file and audio file commands once a file has been chosen, and
 * builds the dialogs they report. Each command returns a CommandOutcome: nothing when all went
 * well, or else a dialog whose text comes from here or from the shared exportError and refusedFile
 * of ProgramFileCommands. A map file is read through CommandFiles::readText and then checked by
 * UserFiles::xmlRefusal before its text reaches the map, so a refused file is reported with its
 * reason and the map is not asked to import it. The start-location helpers only choose where a
 * file dialog opens and change no state.
 */
#include "ui/editor/MediaFileCommands.h"

#include "core/files/UserFiles.h"

#include "miditools/player/MidiFilePlayer.h"
#include "miditools/takes/MidiSessionRecorder.h"
#include "miditools/takes/SessionTake.h"
#include "processor/QvoMidiMapManager.h"
#include "services/QvoJuceAudioPlayer.h"
#include "ui/editor/ChooserLocations.h"
#include "ui/editor/CommandFiles.h"
#include "ui/editor/ProgramFileCommands.h"
#include "widgets/QvoDialogWindow.h"

namespace MediaFileCommands
{
CommandOutcome exportMidiMap (const QvoMidiMapManager& map, const juce::File& file)
{
    // The map writes through a URL built from the chosen file; any failure shows the shared export
    // error, which gives no reason.
    if (! map.exportToFile (juce::URL (file)))
        return ProgramFileCommands::exportError();
    return CommandOutcome::nothing();
}

CommandOutcome importMidiMap (QvoMidiMapManager& map, const juce::File& file)
{
    // readText fills problem when the file cannot be read; only a text that was read is then
    // checked as XML, so the first refusal found is the one reported.
    juce::String problem;
    const auto text = CommandFiles::readText (file, &problem);
    if (problem.isEmpty())
        problem = UserFiles::xmlRefusal (text);
    if (problem.isNotEmpty())
        return ProgramFileCommands::refusedFile (file, problem);

    // This is reached only with readable XML text, so a false here means the text is not a map the
    // manager accepts; that case gets its own load error rather than a file refusal.
    if (! map.importXmlText (text))
        return CommandOutcome::dialog (QvoDialogWindow::error, "LOAD ERROR",
                                       "There was an error while loading the file you've provided.");
    return CommandOutcome::nothing();
}

void loadMidiFile (MidiFilePlayer& player, const juce::File& file)
{
    // Stopping first silences what plays now, and rewinds a player that stood still.
    player.setPlaying (false);
    player.loadFile (file.getFullPathName());
}

CommandOutcome saveMidiFile (const SessionTake& take, MidiSessionRecorder& recorder, const juce::File& file)
{
    // The player's state picks the writer: the take when the player holds one, else the recorder's
    // recording. A failure from either shows the same export error.
    if (! (take.playerHoldsTake() ? take.writeMidiFile (file) : recorder.writeMidiFile (file)))
        return ProgramFileCommands::exportError();
    return CommandOutcome::nothing();
}

CommandOutcome loadAudioFiles (QvoJuceAudioPlayer& player, const juce::Array<juce::File>& files)
{
    // Returning before the playlist is cleared keeps the old playlist and current item when the
    // chooser gave no files.
    if (files.isEmpty())
        return CommandOutcome::nothing();

    // The list is emptied, the chosen files are added in order and the index is reset, so item 0
    // is both the first chosen file and the current item.
    player.playlist.clearQuick();
    for (const auto& file : files)
        player.playlist.add (juce::URL (file));
    player.currentIndex = 0;

    const auto first = player.playlist.getReference (0);
    // On a failed load, a known unsupported-format message comes first, then a file refusal. If
    // both are empty, the outcome shows nothing, even though the playlist has already been
    // replaced.
    if (! player.loadFile (first))
    {
        const auto refusal = QvoJuceAudioPlayer::unsupportedFormatMessage (first);
        if (refusal.isNotEmpty())
            return CommandOutcome::dialog (QvoDialogWindow::error, "LOAD ERROR", refusal);

        const auto problem = QvoJuceAudioPlayer::fileRefusal (first);
        if (problem.isNotEmpty())
            return ProgramFileCommands::refusedFile (first.getLocalFile(), problem);
    }
    return CommandOutcome::nothing();
}

CommandOutcome undecodableAudioFile (const juce::URL& file)
{
    // A local file shows its own file name; any other URL falls back to the last part of its URL.
    const auto name = file.isLocalFile() ? file.getLocalFile().getFileName() : file.getFileName();
    return CommandOutcome::dialog (QvoDialogWindow::error, "FILE ERROR",
                                   "\"" + name + "\" does not decode to sound: the file is damaged, or it is not "
                                   "what its name says. The player plays it as silence.");
}

juce::File audioStartLocation (const QvoJuceAudioPlayer& player, const juce::String& rememberedFolder)
{
    // isPositiveAndBelow also covers an empty playlist and a negative index: with 3 items, an
    // index of 3 or -1 goes straight to the remembered folder.
    if (juce::isPositiveAndBelow (player.currentIndex, player.playlist.size()))
    {
        const auto& current = player.playlist.getReference (player.currentIndex);
        // Returning the file itself, not its folder, lets the chooser open beside it; a file whose
        // folder no longer exists falls back to the remembered folder.
        if (current.isLocalFile() && current.getLocalFile().getParentDirectory().isDirectory())
            return current.getLocalFile();
    }
    return ChooserLocations::startFolder (rememberedFolder);
}

juce::File mapExportStartLocation (const juce::String& rememberedFolder, const juce::String& programName)
{
    const auto folder = ChooserLocations::startFolder (rememberedFolder);

    // A program name may hold separators or characters no file system takes; what is
    // left must still name a file inside the folder.
    const auto name = juce::File::createLegalFileName (programName).trim();
    // A name that trims to nothing, or only to dots such as "." or "..", would name the folder
    // itself or its parent, so the bare folder is returned instead.
    if (name.isEmpty() || name.containsOnly ("."))
        return folder;
    return folder.getChildFile (name);
}

CommandOutcome renderError (const juce::String& reason)
{
    auto text = juce::String ("There was an error while exporting the file.");
    // An empty reason leaves the one-line message; otherwise the reason follows on a line of its
    // own.
    if (reason.isNotEmpty())
        text << "\n" << reason;
    return CommandOutcome::dialog (QvoDialogWindow::error, "ERROR!", text);
}

CommandOutcome nothingRecorded (bool recorderOn)
{
    // recorderOn picks which of the two causes the message explains.
    return CommandOutcome::dialog (QvoDialogWindow::message, "NOTHING TO SAVE",
                                   recorderOn ? "Nothing has been recorded yet. Play on the organ while SESSION RECORDER is on, "
                                                "then try again."
                                              : "SESSION RECORDER is off and no MIDI file is loaded. Switch SESSION RECORDER on "
                                                "and play, or load a MIDI file, then try again.");
}

CommandOutcome noSessionToSave()
{
    return CommandOutcome::dialog (QvoDialogWindow::message, "NOTHING TO SAVE",
                                   "SAVE MIDI FILE saves your recorded session, and nothing has been recorded yet. "
                                   "Switch SESSION RECORDER on and play on the organ, then try again.");
}

CommandOutcome renderAlreadyRunning()
{
    return CommandOutcome::dialog (QvoDialogWindow::error, "ERROR!",
                                   "A WAV file is being rendered already. Please wait until it has finished.");
}
}
