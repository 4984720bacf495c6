#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One logged MIDI message and its time: milliseconds since the monitor's start time. */
struct MidiMonitorEntry
{
    juce::MidiMessage message;
    juce::int64 time = 0;
};
