#pragma once

#include "miditools/MidiMonitorQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The data side of the MIDI monitor, owned by the processor: the audio thread stamps
    and queues each message its MIDI handler sees, and a `MidiMonitor` component, created
    and destroyed by the editor on the message thread, takes the entries out.

    Plain data only (no timer, no broadcaster, no component), so the processor can be
    built and destroyed on any thread while the framework's message thread runs. */
class MidiMonitorFeed
{
public:
    MidiMonitorFeed();

    static constexpr juce::int64 maximumTime = 99999999;

    /** Nothing unless a monitor is showing; otherwise stamps the message with the time
        since the start time (restarting the count when it passes `maximumTime` or the
        clock went back) and queues it. Never waits and allocates nothing. */
    void push (const juce::uint8* data, int numBytes) noexcept;
    void push (const juce::uint8* data, int numBytes, juce::int64 nowMillis) noexcept;

    /** Set by the showing monitor: true while it is visible inside a parent. */
    void setAccepting (bool shouldAccept) noexcept { accepting.store (shouldAccept, std::memory_order_relaxed); }
    bool isAccepting() const noexcept { return accepting.load (std::memory_order_relaxed); }

    /** Message thread: hands every waiting entry, oldest first, to `consumer`. */
    int popAll (const std::function<void (const MidiMonitorEntry&)>& consumer) { return queue.popAll (consumer); }

    bool hasEntries() const noexcept { return ! queue.isEmpty(); }

    /** One line of the monitor's log, in its colour. */
    struct LogLine
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The log shown so far, oldest first: kept here rather than in the monitor, so that
        the monitor of an editor opened again shows what the last one showed. Message
        thread only. */
    juce::Array<LogLine> logLines;
    int getNumDropped() const noexcept { return queue.getNumDropped(); }
    juce::int64 getStartTime() const noexcept { return startTime.load (std::memory_order_relaxed); }

private:
    MidiMonitorQueue queue;
    std::atomic<juce::int64> startTime;
    std::atomic<bool> accepting { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorFeed)
};
