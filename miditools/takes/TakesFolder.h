#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The folder beside the program's other user files where takes go that the musician
    did not save but something replaced (a new take, a project a host opened, a file
    loaded in their place), and the whole of a take too long for a host's state: each as
    a Standard MIDI File of its own, never over another file. */
namespace TakesFolder
{
    /** "Takes" in the settings folder. */
    juce::File in (const juce::File& settingsFolder);

    /** Writes the take (the recorder's form: tempo and time signature first, times in
        ticks) as the recorder writes a saved take, under a name of its time that no other
        file has ("Take 2025-01-02 03-04-05.mid", then " 2", " 3", ...). The file, or an
        empty one with the reason in `problem`. */
    juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem);
}
