#pragma once

#include "core/RealtimeAsyncUpdater.h"
#include "miditools/monitors/MidiMonitorQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The data side of the MIDI monitor, owned by the processor: the audio thread stamps
    and queues each message its MIDI handler sees, and a `MidiMonitor` component, created
    and destroyed by the editor on the message thread, takes the entries out.

    Plain data and one real-time update (no timer, no broadcaster, no component), so the
    processor can be built and destroyed on any thread while the framework's message
    thread runs. A monitor with nothing to show sleeps: it says so with
    `sleepUntilNewEntries`, and the first entry queued after that wakes it through the
    callback set with `setOnNewEntries` (the audio thread only raises a flag for that). */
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

    /** Message thread: the function called once entries arrive after
        `sleepUntilNewEntries`, set by the reader that owns it. A new reader may take over
        before the old one is gone: the old one then clears nothing. */
    void setOnNewEntries (const void* reader, std::function<void()> callback)
    {
        newEntries.reader = reader;
        newEntries.callback = std::move (callback);
    }

    /** True for the reader that took the feed over last. */
    bool isReader (const void* reader) const noexcept { return newEntries.reader == reader; }

    void clearOnNewEntries (const void* reader)
    {
        if (newEntries.reader == reader)
            setOnNewEntries (nullptr, nullptr);
    }

    /** Message thread: the reader has taken everything and wants the next entry to wake
        it. False when entries came meanwhile, and the reader should take them. */
    bool sleepUntilNewEntries() noexcept;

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
    /** Posted by the audio thread without waiting or allocating (see RealtimeAsyncUpdater). */
    struct NewEntriesSignal : RealtimeAsyncUpdater
    {
        ~NewEntriesSignal() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { if (callback) callback(); }
        std::function<void()> callback;
        const void* reader = nullptr;
    };

    MidiMonitorQueue queue;
    NewEntriesSignal newEntries;
    // Set while the reader sleeps; the first writer to find it set wakes the reader.
    std::atomic<bool> readerSleeps { true };
    std::atomic<juce::int64> startTime;
    std::atomic<bool> accepting { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorFeed)
};
