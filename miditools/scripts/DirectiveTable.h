#pragma once

#include "miditools/scripts/MidiDirective.h"
#include "miditools/scripts/RpnDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** The directives one script run created, in table order, with the RPN state that
    belongs to them. A table is filled on the message thread and then handed to the
    audio thread as a whole; only `lastValue` and the RPN state change after that. */
class DirectiveTable
{
public:
    DirectiveTable() = default;

    /** The most directives a table holds: each incoming event is compared with every
        one of them on the audio thread, so a script cannot make that cost unbounded. */
    static constexpr size_t maxDirectives = 1024;

    /** The most controllers one incoming event may turn into; further ones are dropped
        (and counted). */
    static constexpr int maxEventsPerIncomingEvent = 32;

    std::vector<MidiDirective> directives;

    bool isEmpty() const noexcept { return directives.empty(); }

    /** True while another directive may be added. */
    bool hasRoom() const noexcept { return directives.size() < maxDirectives; }

    /** The most controllers that any one incoming event could produce by this table
        (before the limit per event is applied). Message thread. */
    int largestFanOut() const;

    /** Rewrites the events of `source` into `destination` (which is cleared first):
        events that a directive takes are replaced by the controllers it emits, all
        others pass unchanged at their sample positions. Never fills `destination`
        past `capacityBytes` (the room reserved in it, so it never grows): emitted
        controllers that would not fit beside the events still to come are dropped
        and counted, as are those past the limit per incoming event. False (and
        `destination` left empty) when `source` alone exceeds that room. */
    bool apply (const juce::MidiBuffer& source, juce::MidiBuffer& destination, int capacityBytes) noexcept;

    /** Controllers dropped by the limits since the table was made. */
    uint64_t getNumDroppedEvents() const noexcept { return droppedEvents.load (std::memory_order_relaxed); }

private:
    struct EmitBudget
    {
        int capacity = 0;         // bytes the destination may hold
        int eventsLeft = 0;       // for the current incoming event
        int bytesReserved = 0;    // room kept for the incoming events still to come
    };

    void emit (juce::MidiBuffer& destination, const MidiDirective& d, int output,
               int sourceChannel, int samplePosition, EmitBudget& budget) noexcept;

    RpnDetector rpnDetector;
    std::atomic<uint64_t> droppedEvents { 0 };

    JUCE_DECLARE_NON_COPYABLE (DirectiveTable)
};
