#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** A plain window that shows the processor's log lines as they arrive.

    Writers on any thread (the audio thread included) append lines to a fixed ring of
    pending lines; the window's timer moves them into a read-only text view on the
    message thread. Appending copies at most one short line under a spin lock that the
    timer also holds only for copies, so a writer never waits for long and never
    allocates. Lines that arrive while the ring is full are counted, not stored.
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

    struct Line { char text[maxLineLength + 1]; };
    std::array<Line, maxPendingLines> pendingLines;
    std::array<Line, 32> takenLines;
    int firstPending = 0, numPending = 0;
    juce::SpinLock pendingLock;
    std::atomic<int> droppedLines { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoHostLoggerWindow)
};
