#pragma once

#include "core/MidiEventSize.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Adds an event of one of the processor's own sources (the remote input, the MIDI file
    player) to a block's MIDI, unless it is too large for the buffer to walk past (see
    core/MidiEventSize.h): that one is left out and counted, and the block's other events
    still arrive, in order. Never allocates more than the buffer's own addEvent. */
inline void addSourceEvent (juce::MidiBuffer& block, const juce::uint8* bytes, int numBytes, int position,
                            std::atomic<juce::uint64>& dropped) noexcept
{
    if (numBytes > largestMidiEventBytes)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    block.addEvent (bytes, numBytes, position);
}
