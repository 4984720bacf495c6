#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A small file made to cost a player as much as possible: `numTracks` tracks at a tempo
    of one microsecond per quarter note (a tick is far shorter than a sample), track k
    holding one short note on tick k, so that every tick has something in one track and
    nothing in all the others. 8,192 tracks make some 160 KB. */
inline juce::MidiFile crowdedTracksFile (int numTracks = 8192)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);

    for (int k = 0; k < numTracks; ++k)
    {
        juce::MidiMessageSequence track;
        if (k == 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (1), 0);
        track.addEvent (juce::MidiMessage::noteOn (1, 36 + k % 61, (juce::uint8) 90), k);
        track.addEvent (juce::MidiMessage::noteOff (1, 36 + k % 61), k + 1);
        track.updateMatchedPairs();
        file.addTrack (track);
    }

    return file;
}
