#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstddef>

/** A plain window that shows the processor's log lines as they arrive.

    Writers on any thread (the audio thread included) append lines to a fixed ring of
    pending lines; the window's timer moves them into a read-only text view on the
    message thread. No lock on either side: a writer claims a free slot with one
    compare-and-swap of the ring's write position, copies its line there and publishes
    the slot by its sequence number; the timer takes published slots in order and hands
    each back the same way. A writer never waits and never allocates. Lines that arrive
    while the ring is full are counted, not stored. A slot claimed but not yet published
    when the timer looks stops it there: the next tick takes it and the rest.
*/
class QvoHostLoggerWindow : public juce::DocumentWindow,
                            private juce::Timer
{
public:
    QvoHostLoggerWindow (const juce::String& title, juce::Colour backgroundColour);
    ~QvoHostLoggerWindow() override;

    /** Appends one line; callable from any thread. Longer lines are cut. */
    void appendLine (const char* line) noexcept;
    void appendLine (const juce::String& line);

    /** The lines shown so far. */
    juce::String getText() const;
    /** Lines dropped because the ring was full between two ticks. */
    int getNumDroppedLines() const noexcept { return droppedLines.load(); }

    void closeButtonPressed() override;

    /** Moves the pending lines into the text view (the timer does this every 100 ms). */
    void timerCallback() override;

    static constexpr int maxLineLength = 255;
    static constexpr int maxPendingLines = 1024;

private:
    juce::TextEditor textView;

    /** One place of the ring. Its sequence says whose turn it is: equal to the write
        position that may claim it (free), or one past it (a line waits to be taken). */
    struct Line
    {
        std::atomic<std::size_t> sequence { 0 };
        char text[maxLineLength + 1];
    };
    std::array<Line, maxPendingLines> pendingLines;
    std::atomic<std::size_t> writePosition { 0 };
    std::size_t readPosition = 0;   // the timer's alone
    std::atomic<int> droppedLines { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoHostLoggerWindow)
};
