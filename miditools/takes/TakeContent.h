#pragma once

#include "miditools/midifile/MidiFileContent.h"

/** A recorded take in the form the player plays, the voice monitor draws and a file of
    the take is written from: one track at the recorder's ticks per quarter note, the
    take's events in their order, and before each note-on that meets its key still down
    the note-off the framework's matched-pairs update puts there (at the note-on's time).
    The pairing is found in one pass (NotePairing): the framework's update shifts the rest
    of the take along for every note-off it adds, work that grows with the square of a
    take of many strokes without releases.

    The take's events are in time order, as the recorder keeps them. Any thread but the
    audio thread. */
namespace TakeContent
{
    MidiFileContent of (const juce::MidiMessageSequence& take);
}
