#pragma once

#include "miditools/monitors/MidiMonitorEntry.h"
#include "miditools/monitors/MidiMonitorFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A log of the incoming MIDI: one coloured line per message with a time stamp in
    milliseconds, the newest at the bottom, at most `maximumLines` lines.

    The entries come from a `MidiMonitorFeed`: the processor's (the editor creates the
    monitor with `MidiMonitor (processor.midiMonitorFeed)`), or one of its own. The
    processor's MIDI handler pushes into the feed on the audio thread; the monitor takes
    the entries out and formats them. It sleeps while nothing comes: the first entry wakes
    it, and its drain timer runs only while entries keep coming. The component, its timer
    and its text live on the message thread only: create, show and destroy it there. */
class MidiMonitor : public juce::Component,
                    private juce::Timer
{
public:
    /** A monitor of the given feed, which must outlive it. */
    explicit MidiMonitor (MidiMonitorFeed& feedToShow);
    /** A monitor with a feed of its own. */
    MidiMonitor();
    ~MidiMonitor() override;

    static constexpr int maximumLines = 200;
    static constexpr juce::int64 maximumTime = MidiMonitorFeed::maximumTime;
    /** How often the queued entries are taken out and formatted while they keep coming. */
    static constexpr int drainIntervalMs = 20;

    //==============================================================================
    /** Pushes into the monitor's feed (see MidiMonitorFeed::push): nothing unless the
        monitor is showing inside a parent. Never waits and allocates nothing. */
    void pushFromAudioThread (const juce::MidiMessage& message) noexcept;

    /** The same for a message's raw bytes, as a MIDI buffer's iterator gives them
        (no message object to build, which for System Exclusive would allocate). */
    void pushFromAudioThread (const juce::uint8* data, int numBytes) noexcept;

    /** The same with the clock given, in milliseconds since 1970. */
    void pushFromAudioThread (const juce::uint8* data, int numBytes, juce::int64 nowMillis) noexcept;
    void pushFromAudioThread (const juce::MidiMessage& message, juce::int64 nowMillis) noexcept;

    /** True while entries are taken: visible and inside a parent. Safe on any thread. */
    bool isAcceptingEntries() const noexcept { return feed.isAccepting(); }

    /** Entries lost because the queue was full or busy. */
    int getNumDroppedEntries() const noexcept { return feed.getNumDropped(); }

    juce::int64 getStartTime() const noexcept { return feed.getStartTime(); }

    MidiMonitorFeed& getFeed() noexcept { return feed; }

    //==============================================================================
    /** Formats one entry and adds its line to the log; messages that are not logged
        add nothing. */
    void formatEntry (const MidiMonitorEntry& entry);

    /** The line of an entry and its colour; false for messages that are not logged. */
    static bool formatLine (const MidiMonitorEntry& entry, juce::String& text, juce::Colour& colour);

    /** Two-character pitch name and octave: 60 gives " C5". */
    static juce::String noteName (int noteNumber);

    /** Puts the whole log on the system clipboard. */
    void copyLogToClipboard();

    /** Empties the log. */
    void clearLog();

    juce::String getLogText() const { return log.getText(); }
    int getLineCount() const noexcept { return lineCount; }

    /** The log, its viewport and the buttons, for the owner's layout and for tests. */
    juce::TextEditor& getLog() noexcept { return log; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::ImageButton& getCopyButton() noexcept { return copyButton; }
    juce::ImageButton& getClearButton() noexcept { return clearButton; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** Formats everything queued; runs on the monitor's timer. */
    void drainQueue();

    /** True while entries keep coming and the monitor takes them out every
        `drainIntervalMs`; false while it sleeps until the next entry. */
    bool isDraining() const noexcept { return isTimerRunning(); }

private:
    using Line = MidiMonitorFeed::LogLine;

    void addLine (const juce::String& text, juce::Colour colour);
    void insertLine (const Line& line);
    void scrollToCaret();
    void updateAccepting();
    juce::Font logFont() const;

    void timerCallback() override;
    void newEntriesArrived();

    std::unique_ptr<MidiMonitorFeed> ownFeed;
    MidiMonitorFeed& feed;

    int lineCount = 0;
    float fontHeight = 12.0f;

    // What the log shows, kept so that a change of font size can set every line again
    // in its own colour (the editor cannot change the font of old text without losing
    // the colours). The lines live with the feed, which outlasts this monitor.
    juce::Array<Line>& lines;

    juce::TextEditor log;
    juce::Component cover;
    juce::Viewport viewport;
    juce::ImageButton copyButton;
    juce::ImageButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};
