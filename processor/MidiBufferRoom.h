#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Adds an event to a MIDI buffer only when it fits the room reserved for the buffer
    (its ensureSize), so that the audio thread never grows a buffer that another thread
    drains. False when the event was left out. */
inline bool addEventWithinRoom (juce::MidiBuffer& buffer, int reservedBytes, const juce::uint8* bytes, int numBytes, int position) noexcept
{
    constexpr int headerSize = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    if (numBytes <= 0 || buffer.data.size() + headerSize + numBytes > reservedBytes)
        return false;
    buffer.addEvent (bytes, numBytes, position);
    return true;
}
