#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a host of our own (the standalone program) hands the processor for the block it
    is about to render, besides the block's own MIDI: events that its device's clock has
    placed at their samples, and the samples that the device dropped since the last block
    (a period it missed), so that a recording keeps the device's time across them.

    The host fills it on the audio thread just before the block, the processor takes it
    at the block's start on the same thread and leaves it empty. The host reserves the
    room of `midi` and never adds beyond it. */
struct HostBlockInput
{
    juce::MidiBuffer midi;
    int samplesDropped = 0;
};
