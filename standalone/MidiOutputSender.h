#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace QvoStandalone
{
/** Sends the MIDI that the organ's blocks send out to the MIDI output chosen in the
    settings, from a thread of its own.

    A MIDI output device is written through a system call that may block (the
    sequencer's queue full), and the framework's output builds a message for each event,
    allocating for a long system-exclusive one: neither may happen on the audio thread.
    The audio thread copies each block's events into a lock-free queue, in order, and
    wakes the sender (an atomic and a futex wake), which sends them at once, as the
    framework's player sent them at the end of the block. With nothing sent, no thread
    wakes. Events that find the queue full are dropped and counted.
*/
class MidiOutputSender
{
public:
    /** Where the events go: one whole message at a time, on the sender's thread. */
    using Destination = std::function<void (const juce::MidiMessage&)>;

    MidiOutputSender();
    ~MidiOutputSender();

    /** Message thread: the output device that blocks send to from now on, or nullptr for
        none. See setDestination. */
    void setOutput (juce::MidiOutput* output);

    /** Message thread: from now on the events go to `destination` (empty: nowhere). What
        the previous destination had not yet been sent goes to it first; when this
        returns, the previous one is no longer used (its device may be closed). */
    void setDestination (Destination destination);

    /** Audio thread, at the end of a block: queues the block's events. Allocates
        nothing, waits on nothing, takes no lock. */
    void blockRendered (const juce::MidiBuffer& midi) noexcept;

    /** Events dropped because the queue was full. Any thread. */
    int getDroppedEvents() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** Room for the events of many blocks of a full output, and for the longest event a
        block carries. */
    static constexpr int queueBytes = 128 * 1024;

private:
    void run (std::uint32_t seenAtStart);
    /** Sends what is queued; under sendLock. */
    void sendQueued();

    juce::AbstractFifo fifo { queueBytes };
    std::vector<juce::uint8> queue;
    std::atomic<bool> attached { false };
    std::atomic<int> dropped { 0 };

    // The destination and the consuming side of the queue belong to whoever holds it.
    std::mutex sendLock;
    Destination destination;
    std::vector<juce::uint8> message;

    std::atomic<std::uint32_t> signal { 0 };
    std::atomic<bool> stopThread { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputSender)
};
} // namespace QvoStandalone
