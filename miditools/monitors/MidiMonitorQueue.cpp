/*
 * Carries MIDI messages from any writing thread to one reader as byte records in a ring. push
 * copies a 12-byte header (time, then length, in native byte order) and the message bytes into the
 * regions a juce::AbstractFifo hands out. popAll takes every published byte at once and splits it
 * back into entries. A writer that fails the try-lock or finds too little room drops the entry and
 * bumps a counter instead of waiting.
 */
#include "miditools/monitors/MidiMonitorQueue.h"

#include <cstring>
#include <vector>

MidiMonitorQueue::MidiMonitorQueue (int capacityInBytes)
    : fifo (juce::jmax (capacityInBytes, headerSize + 1)),
      storage ((size_t) fifo.getTotalSize(), true)
{
}

bool MidiMonitorQueue::push (const juce::uint8* data, int numBytes, juce::int64 time) noexcept
{
    // A try-lock, so a second writer arriving while one is inside fails at once rather than
    // spinning.
    const juce::SpinLock::ScopedTryLockType writer (writerLock);

    if (! writer.isLocked() || data == nullptr || numBytes <= 0
         || fifo.getFreeSpace() < headerSize + numBytes)
    {
        numDropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    juce::uint8 header[headerSize];
    const auto length = (juce::int32) numBytes;
    std::memcpy (header, &time, sizeof (time));
    std::memcpy (header + sizeof (time), &length, sizeof (length));

    int start1, size1, start2, size2;
    // The free-space check above means size1 + size2 is the whole record, for example 15 bytes for
    // a 3-byte message.
    fifo.prepareToWrite (headerSize + numBytes, start1, size1, start2, size2);

    // The record may wrap around the end of the ring: copy it in runs into the
    // two regions the FIFO offers.
    auto* dest = storage.get() + start1;
    int room = size1;

    const auto copyIn = [&] (const juce::uint8* src, int count)
    {
        while (count > 0)
        {
            // room reaches 0 only when the first region is full, so the switch to the second
            // region happens at most once.
            if (room == 0)
            {
                dest = storage.get() + start2;
                room = size2;
            }

            const auto n = juce::jmin (count, room);
            std::memcpy (dest, src, (size_t) n);
            dest += n;
            room -= n;
            src += n;
            count -= n;
        }
    };

    copyIn (header, headerSize);
    copyIn (data, numBytes);
    fifo.finishedWrite (size1 + size2);
    return true;
}

int MidiMonitorQueue::popAll (const std::function<void (const MidiMonitorEntry&)>& consumer)
{
    const auto ready = fifo.getNumReady();

    if (ready <= 0)
        return 0;

    std::vector<juce::uint8> bytes ((size_t) ready);
    int start1, size1, start2, size2;
    fifo.prepareToRead (ready, start1, size1, start2, size2);
    // Everything ready is copied out before finishedRead, so the ring space is freed before any
    // consumer runs and writers can refill it meanwhile.
    std::memcpy (bytes.data(), storage.get() + start1, (size_t) size1);

    if (size2 > 0)
        std::memcpy (bytes.data() + size1, storage.get() + start2, (size_t) size2);

    fifo.finishedRead (size1 + size2);

    // Only whole records are ever published, so the bytes read parse exactly.
    int count = 0;
    size_t pos = 0;

    while (pos + (size_t) headerSize <= bytes.size())
    {
        MidiMonitorEntry entry;
        juce::int32 length = 0;
        std::memcpy (&entry.time, bytes.data() + pos, sizeof (entry.time));
        std::memcpy (&length, bytes.data() + pos + sizeof (entry.time), sizeof (length));
        pos += (size_t) headerSize;

        // A non-positive or overlong length stops parsing; the rest of the bytes are lost because
        // the read is already finished.
        if (length <= 0 || pos + (size_t) length > bytes.size())
            break;

        entry.message = juce::MidiMessage (bytes.data() + pos, (int) length);
        pos += (size_t) length;
        // Entries are counted even when consumer is empty.
        ++count;

        if (consumer)
            consumer (entry);
    }

    return count;
}
