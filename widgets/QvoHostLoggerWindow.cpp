#include "widgets/QvoHostLoggerWindow.h"

#include <cstring>

QvoHostLoggerWindow::QvoHostLoggerWindow (const juce::String& title, juce::Colour backgroundColour)
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::allButtons, true)
{
    for (std::size_t i = 0; i < pendingLines.size(); ++i)
        pendingLines[i].sequence.store (i, std::memory_order_relaxed);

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
    auto position = writePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& slot = pendingLines[position % maxPendingLines];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);

        if (sequence == position)
        {
            // Free: claim it, unless another writer took this position first.
            if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                std::strncpy (slot.text, line != nullptr ? line : "", maxLineLength);
                slot.text[maxLineLength] = 0;
                slot.sequence.store (position + 1, std::memory_order_release);
                return;
            }
        }
        else if (sequence < position)
        {
            // The line a whole ring ago is still waiting to be taken: full.
            droppedLines.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        else
        {
            // Another writer claimed this position meanwhile.
            position = writePosition.load (std::memory_order_relaxed);
        }
    }
}

void QvoHostLoggerWindow::appendLine (const juce::String& line)
{
    appendLine (line.toRawUTF8());
}

void QvoHostLoggerWindow::timerCallback()
{
    juce::String text;

    for (;;)
    {
        auto& slot = pendingLines[readPosition % maxPendingLines];
        if (slot.sequence.load (std::memory_order_acquire) != readPosition + 1)
            break;   // nothing more, or a line still being written: the next tick takes it

        text << juce::String::fromUTF8 (slot.text) << "\n";
        slot.sequence.store (readPosition + maxPendingLines, std::memory_order_release);
        ++readPosition;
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
