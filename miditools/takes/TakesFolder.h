#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The folder beside the program's other user files where takes go that the musician
    did not save but something replaced (a new take, a project a host opened, a file
    loaded in their place), and the whole of a take too long for a host's state: each as
    a Standard MIDI File of its own, never over another file.

    Something relies on each of these files (a journal is removed, a project points to
    it), so each is written whole and synced, its folder too, before it counts as kept
    (UserFiles::DurableFile): a write cut short is a failure with its reason. */
namespace TakesFolder
{
    /** "Takes" in the settings folder. */
    juce::File in (const juce::File& settingsFolder);

    /** Writes the take (the recorder's form: tempo and time signature first, times in
        ticks) as the recorder writes a saved take, under a name of its time that no other
        file has ("Take 2025-01-02 03-04-05.mid", then " 2", " 3", ...). The file, or an
        empty one with the reason in `problem` (a folder that refuses writing says it
        is read-only). */
    juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem);

    /** The same, named by the time the take was recorded. A take that is not whole (some
        of it was lost) says so where the musician sees it: `partial` (what is missing, in
        a sentence) goes into the file as a text event at its start, and its name ends in
        " (partial)" ("Take 2025-01-02 03-04-05 (partial).mid"). */
    juce::File write (const juce::File& folder, const juce::MidiMessageSequence& take, juce::String& problem,
                      juce::Time recorded, const juce::String& partial = {});

    /** Writes the take in the place of a file of the folder written before (the whole of
        a take that has grown since), as `write` writes one: whole and synced, or false
        with the reason, the file as it was. A link put at the file's name is never
        written through: it is refused, and what it leads to is left alone. */
    bool rewrite (const juce::File& file, const juce::MidiMessageSequence& take, juce::String& problem);

    /** The bytes of the Standard MIDI File the take is written as. */
    juce::MemoryBlock fileBytesOf (const juce::MidiMessageSequence& take);
}
