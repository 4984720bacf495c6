#include "widgets/QvoHostLoggerWindow.h"

#include <cstring>

QvoHostLoggerWindow::QvoHostLoggerWindow (const juce::String& title, juce::Colour backgroundColour)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    setSize (400, 800);
    setUsingNativeTitleBar (false);
    setResizable (true, true);

    textView.setMultiLine (true, true);
    textView.setReadOnly (true);
    textView.setBounds (10, 30, getWidth() - 20, getHeight() - 40);
    setContentNonOwned (&textView, true);

    toFront (false);
    setVisible (true);
    startTimer (100);
}

QvoHostLoggerWindow::~QvoHostLoggerWindow()
{
    stopTimer();
    clearContentComponent();
}

void QvoHostLoggerWindow::closeButtonPressed()
{
    // The log stays open for as long as the processor that writes to it.
}

void QvoHostLoggerWindow::appendLine (const char* line) noexcept
{
    const juce::SpinLock::ScopedLockType lock (pendingLock);
    if (numPending >= maxPendingLines)
    {
        ++droppedLines;
        return;
    }

    auto& slot = pendingLines[(size_t) ((firstPending + numPending) % maxPendingLines)];
    std::strncpy (slot.text, line != nullptr ? line : "", maxLineLength);
    slot.text[maxLineLength] = 0;
    ++numPending;
}

void QvoHostLoggerWindow::appendLine (const juce::String& line)
{
    appendLine (line.toRawUTF8());
}

void QvoHostLoggerWindow::timerCallback()
{
    juce::String text;

    // Lines are copied out a few at a time, so a writer never waits behind a long copy.
    for (;;)
    {
        int taken = 0;
        {
            const juce::SpinLock::ScopedTryLockType lock (pendingLock);
            if (! lock.isLocked())
                break;   // a writer is appending: the next tick takes the rest

            taken = juce::jmin (numPending, (int) takenLines.size());
            for (int i = 0; i < taken; ++i)
                takenLines[(size_t) i] = pendingLines[(size_t) ((firstPending + i) % maxPendingLines)];
            firstPending = (firstPending + taken) % maxPendingLines;
            numPending -= taken;
        }

        if (taken == 0)
            break;
        for (int i = 0; i < taken; ++i)
            text << juce::String::fromUTF8 (takenLines[(size_t) i].text) << "\n";
    }

    if (text.isEmpty())
        return;

    textView.moveCaretToEnd();
    textView.insertTextAtCaret (text);
}

juce::String QvoHostLoggerWindow::getText() const
{
    return textView.getText();
}
