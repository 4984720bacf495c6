#include "processor/LongBlockSplitter.h"
#include "core/MidiEventSize.h"

#include <cstring>

namespace
{
/** The bytes of an event the framework's MIDI buffer keeps: a message's own length from its
    status byte, a system-exclusive or meta event whole; 0 for bytes that are no event. */
int storedLength (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes <= 0)
        return 0;
    const auto status = data[0];
    if (status == 0xf0 || status == 0xf7 || status == 0xff)
        return numBytes;
    if (status < 0x80)
        return 0;
    return std::min (numBytes, juce::MidiMessage::getMessageLengthFromFirstByte (status));
}

/** Puts an event behind the last of the buffer, as the buffer itself would place it
    there, without walking the events before it. */
void appendEvent (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position) noexcept
{
    const int at = buffer.data.size();
    buffer.data.insertMultiple (at, 0, LongBlockSplitter::eventHeaderBytes + numBytes);
    auto* d = buffer.data.begin() + at;
    juce::writeUnaligned<juce::int32> (d, position);
    juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) numBytes);
    std::memcpy (d + LongBlockSplitter::eventHeaderBytes, data, (size_t) numBytes);
}
} // namespace

void LongBlockSplitter::prepare (int length, int room)
{
    pieceLength.store (std::max (1, length), std::memory_order_relaxed);
    roomBytes = std::max (0, room);
    pieceMidi.ensureSize ((size_t) roomBytes);
    pieceMidi.clear();
}

bool LongBlockSplitter::Piece::add (const juce::uint8* data, int numBytes, int blockPosition) noexcept
{
    const int length = storedLength (data, numBytes);
    if (! fitsMidiBuffer (length) || midi.data.size() + eventHeaderBytes + length > roomBytes)
        return false;

    const int position = std::max (0, blockPosition - start);
    if (midi.isEmpty() || position >= lastPosition)
    {
        appendEvent (midi, data, length, position);
        lastPosition = position;
    }
    else
    {
        midi.addEvent (data, length, position);   // walks to its place; within the room
    }
    return true;
}

bool LongBlockSplitter::Piece::endBefore (int blockPosition) noexcept
{
    const int newEnd = juce::jlimit (start + 1, end, blockPosition);
    if (newEnd >= end)
        return false;
    end = newEnd;
    return true;
}

void LongBlockSplitter::BlockEvents::fill (Piece& piece) noexcept
{
    for (; next != end; ++next)
    {
        const auto event = *next;
        if (! piece.holds (event.samplePosition))
            return;
        if (piece.add (event.data, event.numBytes, event.samplePosition))
            continue;
        if (piece.endBefore (event.samplePosition))
            return;   // the next piece begins with this event
        splitter.eventsLeftOut.fetch_add (1, std::memory_order_relaxed);
    }
}

bool LongBlockSplitter::gather (juce::MidiBuffer& into, int room, const juce::MidiBuffer& piece, int offset) noexcept
{
    bool allFitted = true;
    for (const auto event : piece)
    {
        const int length = storedLength (event.data, event.numBytes);
        if (length <= 0)
            continue;
        if (into.data.size() + eventHeaderBytes + length > room)
        {
            eventsLeftOut.fetch_add (1, std::memory_order_relaxed);
            allFitted = false;
            continue;
        }
        const int position = offset + event.samplePosition;
        if (into.isEmpty() || position >= lastGathered)
        {
            appendEvent (into, event.data, length, position);
            lastGathered = position;
        }
        else
        {
            into.addEvent (event.data, length, position);
        }
    }
    return allFitted;
}
