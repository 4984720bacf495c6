#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a voice monitor shows, kept by the processor for as long as it lives: a monitor
    belongs to an editor, and the monitor of an editor opened again draws the same
    overview from it. Message thread only. */
struct VoiceMonitorShown
{
    /** The last sequence drawn; no tracks while nothing is shown. */
    juce::MidiFile file;
    bool showingSequence = false;
};
