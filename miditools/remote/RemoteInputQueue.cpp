/*
 * Hands whole messages from one writer to one reader through four preallocated slots. `push`
 * copies into the spare slot and then swaps it into the ring, so the slot it displaced becomes the
 * next spare. `tryPop` swaps the reader's own slot in for the oldest message. Buffers only change
 * places, so nothing allocates after construction.
 */
#include "miditools/remote/RemoteInputQueue.h"

#include <cstring>

RemoteInputQueue::RemoteInputQueue (size_t slotCapacity) : capacity (slotCapacity)
{
    for (auto& s : slots)
        s = makeSlot();

    spare = makeSlot();
}

RemoteInputQueue::Slot RemoteInputQueue::makeSlot() const
{
    Slot s;
    // At least one byte, so a zero capacity still gives a buffer that can be swapped.
    s.data.allocate (juce::jmax ((size_t) 1, capacity), true);
    return s;
}

bool RemoteInputQueue::push (const void* message, size_t numBytes)
{
    if (numBytes > capacity)
        return false;

    if (numBytes > 0)
        std::memcpy (spare.data.get(), message, numBytes);

    spare.size = numBytes;

    const juce::SpinLock::ScopedLockType sl (lock);
    std::swap (slots[(size_t) writeIndex], spare);
    writeIndex = (writeIndex + 1) % numSlots;

    if (count.load (std::memory_order_relaxed) == numSlots)
    {
        // The ring is full, so the oldest unread message is dropped and the count stays at 4.
        readIndex = (readIndex + 1) % numSlots;
        overwritten.fetch_add (1, std::memory_order_relaxed);
    }
    else
    {
        count.fetch_add (1, std::memory_order_relaxed);
    }

    return true;
}

bool RemoteInputQueue::tryPop (Slot& into) noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (! sl.isLocked() || count.load (std::memory_order_relaxed) == 0)
        return false;

    // `into` must have this queue's capacity, because its buffer stays in the ring for later
    // pushes.
    std::swap (slots[(size_t) readIndex], into);
    readIndex = (readIndex + 1) % numSlots;
    count.fetch_sub (1, std::memory_order_relaxed);
    return true;
}

void RemoteInputQueue::clear() noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    readIndex = writeIndex = 0;
    count = 0;
}
