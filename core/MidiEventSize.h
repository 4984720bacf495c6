#pragma once

/** The largest MIDI event, in bytes, that may enter one of the framework's MIDI buffers.
    The buffer keeps each event's size in 16 bits beside a 32-bit position and walks its
    events by that size, so an event of 65,530 bytes or more makes its iterators lose
    their place (a loop that never ends, or a read past the buffer). Every road that
    puts outside events into a block drops larger ones, and counts them. */
constexpr int largestMidiEventBytes = 65529;

inline constexpr bool fitsMidiBuffer (int numBytes) noexcept
{
    return numBytes > 0 && numBytes <= largestMidiEventBytes;
}
