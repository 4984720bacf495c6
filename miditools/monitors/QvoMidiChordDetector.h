#pragma once

#include "core/RealtimeAsyncUpdater.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Names the chord of the held notes and posts it as "CHORD=" and the name.

    The processor sets or clears entries of `heldNotes` and calls `analyse` on the audio
    thread. Naming works in fixed character buffers; the names wait in a small FIFO and
    become action messages on the message thread, so the audio thread neither allocates
    nor posts. A full FIFO is counted. */
class QvoMidiChordDetector : public juce::ActionBroadcaster,
                             private RealtimeAsyncUpdater
{
public:
    QvoMidiChordDetector();
    ~QvoMidiChordDetector() override;

    /** One byte per MIDI note: 1 held, 0 released. */
    std::array<juce::uint8, 128> heldNotes {};

    /** Names the chord of the held notes and queues its message (audio thread). */
    void analyse() noexcept;

    /** The pitch name of a note (note modulo 12); empty for a negative note. */
    static const char* pitchClassName (int note) noexcept;

    /** The name built by the last `analyse` (the thread that calls `analyse`). */
    const char* getChordName() const noexcept { return chordName.data(); }

    /** Turns the queued names into action messages (message thread). */
    void deliverPendingMessages();

    uint64_t getDroppedMessageCount() const noexcept { return droppedMessages.load (std::memory_order_relaxed); }

    static constexpr int maxNameLength = 31;

private:
    using Name = std::array<char, maxNameLength + 1>;

    void handleAsyncUpdate() override;
    void post (const char* name) noexcept;
    void append (const char* text) noexcept;
    void applyRewrites() noexcept;

    Name chordName {};
    std::array<int, 128> sortedNotes {};
    int noteCount = 0;

    static constexpr int queueSize = 32;
    juce::AbstractFifo queue { queueSize };
    std::array<Name, queueSize> queuedNames {};
    std::atomic<uint64_t> droppedMessages { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoMidiChordDetector)
};
