#pragma once

#include "miditools/monitors/MidiMonitorEntry.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The hand-over of logged MIDI from the audio thread to the message thread.

    A fixed ring of bytes, allocated once: each record is the entry's time, its byte
    count and the message's bytes, so System Exclusive messages of any length up to the
    ring's size pass without allocating. One writer at a time: a writer that finds
    another one inside does not wait, and its entry is counted as dropped, as is an
    entry that does not fit. The reader runs on the message thread only. */
class MidiMonitorQueue
{
public:
    explicit MidiMonitorQueue (int capacityInBytes = 32768);

    /** Any thread, never waits or allocates. False (and counted) when the entry was
        dropped because the ring is full or another writer is inside. */
    bool push (const juce::uint8* data, int numBytes, juce::int64 time) noexcept;

    /** Message thread: hands every waiting entry, oldest first, to `consumer` and
        returns how many there were. */
    int popAll (const std::function<void (const MidiMonitorEntry&)>& consumer);

    /** Entries lost to a full ring or a busy writer since construction. */
    int getNumDropped() const noexcept { return numDropped.load (std::memory_order_relaxed); }

    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

    static constexpr int headerSize = (int) (sizeof (juce::int64) + sizeof (juce::int32));

private:
    juce::AbstractFifo fifo;
    juce::HeapBlock<juce::uint8> storage;
    juce::SpinLock writerLock;
    std::atomic<int> numDropped { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorQueue)
};
