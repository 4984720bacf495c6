#pragma once

#include <juce_core/juce_core.h>

/** What a recorded take may hold after its tempo and time signature: whole MIDI messages
    as a musician plays them. The link's own timing (clock, start, continue, stop, active
    sensing, reset) is no playing and is never recorded; a one-byte 0xFF would also be
    written as a meta event that swallows the rest of a file's track. A message cut short
    (a note-on of one byte), bare data bytes, an end of System Exclusive with no start, or
    a status no message has, would be read past its end by whatever plays it.

    The same test serves the audio thread (nothing here allocates or waits), a state
    brought back by a host and a journal read after a crash. */
namespace TakeEvents
{
    /** A System Real-Time message: one status byte from 0xF8 up. */
    inline bool isRealtime (const juce::uint8* data, int size) noexcept
    {
        return size == 1 && data[0] >= 0xf8;
    }

    /** The bytes a message of this status holds, counting the status; 0 for System
        Exclusive (its end says where it ends), -1 for a status no message has here. */
    inline int lengthOfStatus (juce::uint8 status) noexcept
    {
        if (status < 0x80)
            return -1;
        if (status < 0xf0)
            return (status & 0xe0) == 0xc0 ? 2 : 3;   // program change and channel pressure: 2

        switch (status)
        {
            case 0xf0: return 0;
            case 0xf1: case 0xf3: return 2;   // time code quarter frame, song select
            case 0xf2: return 3;              // song position
            case 0xf6: return 1;              // tune request
            default:   return -1;             // 0xF4, 0xF5, a lone 0xF7, and real time
        }
    }

    /** A whole message a take keeps: the status, exactly its data bytes, each below 0x80;
        System Exclusive from 0xF0 to its 0xF7. */
    inline bool belongsInTake (const juce::uint8* data, int size) noexcept
    {
        if (data == nullptr || size <= 0)
            return false;

        const int length = lengthOfStatus (data[0]);
        if (length < 0)
            return false;

        const int end = length == 0 ? size - 1 : size;
        if (length == 0 ? (size < 2 || data[size - 1] != 0xf7) : size != length)
            return false;

        for (int i = 1; i < end; ++i)
            if (data[i] >= 0x80)
                return false;

        return true;
    }
}
