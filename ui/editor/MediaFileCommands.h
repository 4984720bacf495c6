#pragma once

#include "ui/editor/CommandOutcome.h"

#include <juce_core/juce_core.h>

class QvoMidiMapManager;
class MidiFilePlayer;
class MidiSessionRecorder;
class SessionTake;
class QvoJuceAudioPlayer;

/** The act steps of the MIDI map, MIDI file and audio file commands. Each works on the
    chosen files and says what to show; none touches a component. */
namespace MediaFileCommands
{
    CommandOutcome exportMidiMap (const QvoMidiMapManager& map, const juce::File& file);

    /** Updates the map's entries from a map file and saves the map; the editor rebuilds
        its table when the outcome shows no dialog. */
    CommandOutcome importMidiMap (QvoMidiMapManager& map, const juce::File& file);

    /** Stops the player and makes the file its sequence when it is a Standard MIDI File;
        a file that is not one leaves the previous sequence. */
    void loadMidiFile (MidiFilePlayer& player, const juce::File& file);

    /** Writes the take the player holds as a Standard MIDI File in place of the file, or
        the recorder's recording when the player holds a MIDI file instead. */
    CommandOutcome saveMidiFile (const SessionTake& take, MidiSessionRecorder& recorder, const juce::File& file);

    /** The chosen files become the playlist, in the order given, and the first is loaded;
        an empty choice changes nothing. */
    CommandOutcome loadAudioFiles (QvoJuceAudioPlayer& player, const juce::Array<juce::File>& files);

    /** What the user is told once about a file that the player found to decode to
        garbage, and plays as silence. */
    CommandOutcome undecodableAudioFile (const juce::URL& file);

    /** Where the audio file dialog starts: the player's current item when it is a local
        file, else the remembered folder. */
    juce::File audioStartLocation (const QvoJuceAudioPlayer& player, const juce::String& rememberedFolder);

    /** Where the map export dialog starts: the remembered folder and the current program's
        name, made a legal file name. */
    juce::File mapExportStartLocation (const juce::String& rememberedFolder, const juce::String& programName);

    /** The error shown when a render could not be started or failed, with its reason. */
    CommandOutcome renderError (const juce::String& reason);
    CommandOutcome renderAlreadyRunning();

    /** Why a save or render has nothing to use: no MIDI file was loaded and the session
        recorder is off, or on but has recorded nothing yet. */
    CommandOutcome nothingRecorded (bool recorderOn);

    /** Why a save has nothing to write: a MIDI file plays, but no session was recorded. */
    CommandOutcome noSessionToSave();
}
