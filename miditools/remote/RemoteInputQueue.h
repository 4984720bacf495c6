#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Four slots of received messages, from the network thread to the audio thread.

    Every slot has the same fixed capacity, allocated once. The writer copies a message
    into a spare slot outside the lock and swaps it in; the reader try-locks and swaps
    the oldest slot out. The lock is thus held only for swapping pointers, and the
    audio thread never waits for it. A full queue stays full: a fifth message replaces
    the oldest unread one, and each replacement is counted. */
class RemoteInputQueue
{
public:
    explicit RemoteInputQueue (size_t slotCapacity);

    struct Slot
    {
        juce::HeapBlock<juce::uint8> data;
        size_t size = 0;
    };

    static constexpr int numSlots = 4;

    /** Network thread. False (nothing stored) for a message larger than a slot. */
    bool push (const void* message, size_t numBytes);

    /** Audio thread: swaps the oldest message into `into` (a slot from `makeSlot`).
        False when the queue is empty or the writer is swapping at this moment. */
    bool tryPop (Slot& into) noexcept;

    /** A slot of this queue's capacity, for the reader. */
    Slot makeSlot() const;

    /** Drops everything queued. */
    void clear() noexcept;

    int getNumQueued() const noexcept { return count.load (std::memory_order_relaxed); }
    uint64_t getNumOverwritten() const noexcept { return overwritten.load (std::memory_order_relaxed); }
    size_t getSlotCapacity() const noexcept { return capacity; }

private:
    const size_t capacity;
    std::array<Slot, numSlots> slots;
    Slot spare;
    juce::SpinLock lock;
    int writeIndex = 0;
    int readIndex = 0;
    std::atomic<int> count { 0 };
    std::atomic<uint64_t> overwritten { 0 };

    JUCE_DECLARE_NON_COPYABLE (RemoteInputQueue)
};
