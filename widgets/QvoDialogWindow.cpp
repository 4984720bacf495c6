/*
 * Drives one reusable modal panel. showDialog rewrites its type, texts, callback and layout, then
 * fades it in and enters the modal state. answer is reached from both buttons and from Return or
 * Escape; it hides the panel before calling back. hideDialog fades the panel out and leaves the
 * modal state. A single timer serves both animated types: tick advances the shared progress value
 * that paint reads, as a shrinking bar for the self-closing type and as a pendulum phase for the
 * busy type. Text too tall for the room above the buttons moves into a scrolling editor instead of
 * being drawn by paint.
 */
#include "widgets/QvoDialogWindow.h"

#include <cmath>

QvoDialogWindow::QvoDialogWindow()
{
    // Keeps the position and fixes the size at 400 by 200; the button layout in showDialog and the
    // bar's step are both worked out from this size.
    setBounds (getX(), getY(), 400, 200);
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    okButton = std::make_unique<SquareButton> ("OK", 1);
    addAndMakeVisible (*okButton);

    cancelButton = std::make_unique<SquareButton> ("Cancel", 1);
    cancelButton->setBounds (240, 160, 120, 30);
    addChildComponent (*cancelButton);

    // Both buttons go through answer, so the dialog is hidden before the callback runs.
    okButton->onClick = [this] { answer (true); };
    cancelButton->onClick = [this] { answer (false); };

    // A text longer than the dialog scrolls rather than runs off its foot.
    body.setReadOnly (true);
    body.setMultiLine (true, true);
    body.setScrollbarsShown (true);
    body.setCaretVisible (false);
    body.setWantsKeyboardFocus (false);
    body.setFont (juce::Font (16.0f));
    body.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    body.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    body.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    body.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFAFAFA));
    addChildComponent (body);

    // Integer division: 400 / 150 gives a step of 2, so the self-closing bar empties in 200 ticks,
    // about 6.6 s at 33 ms a tick.
    step = (float) (getWidth() / 150);
    setVisible (false);
}

QvoDialogWindow::~QvoDialogWindow()
{
    stopTimer();

    if (isCurrentlyModal (false))
        exitModalState (0);

    removeKeyListener (this);
}

void QvoDialogWindow::answer (bool result)
{
    // A copy: the callback may show the dialog again, which replaces the member.
    auto toCall = callback;
    hideDialog();

    if (toCall)
        toCall (result);
}

void QvoDialogWindow::showDialog (int newType, const juce::String& newTitle, const juce::String& newText,
                                  std::function<void (bool)> newCallback)
{
    // Everything the dialog holds is changed under the lock; a worker thread that is
    // being stopped while it waits gives up instead.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    type = newType;
    title = newTitle;
    text = newText;
    callback = std::move (newCallback);
    progress = 0.0f;

    backgroundColour = findColour (juce::AlertWindow::backgroundColourId);
    setDescription ("Alert window: " + title + "Text: " + text);

    okButton->setVisible (true);

    // A dialog shown while already showing leaves its modal state and stops its timer here, then
    // enters both again below with the new type.
    if (isCurrentlyModal (false))
        exitModalState (0);

    stopTimer();

    const auto w = getWidth(), h = getHeight();

    // With the 400 by 200 size, a lone OK sits at x 140; a confirmation puts OK at x 40 and Cancel
    // at x 240, all at y 160. An unknown type keeps the previous layout, with OK shown.
    switch (type)
    {
        case message:
        case selfClosingMessage:
        case error:
            okButton->setBounds ((w - 120) / 2, h - 40, 120, 30);
            cancelButton->setVisible (false);
            break;

        case confirmation:
            okButton->setBounds (40, h - 40, 120, 30);
            cancelButton->setBounds (w - 160, h - 40, 120, 30);
            cancelButton->setVisible (true);
            break;

        case busy:
            okButton->setVisible (false);
            cancelButton->setVisible (false);
            break;

        default:
            break;
    }

    // Set after the alert colour is read, so it replaces that colour for errors only.
    if (type == error)
        backgroundColour = juce::Colour (0xFAC02020);

    // Room for the text between the title and the buttons.
    const bool scrolls = type != busy && textBottom() > (float) (h - 46);
    // The text scrolls when paint's layout would end below y 154 (200 − 46); the editor then
    // covers x 6 to 394 and y 40 to 154. The busy type never scrolls.
    body.setVisible (scrolls);
    if (scrolls)
    {
        body.setBounds (6, 40, w - 12, h - 86);
        body.setText (text, false);
        body.moveCaretToTop (false);
    }

    if (type == selfClosingMessage)
        startTimer (33);
    else if (type == busy)
        startTimer (40);

    repaint();

    if (getParentComponent() != nullptr)
        centreWithSize (getWidth(), getHeight());

    juce::Desktop::getInstance().getAnimator().fadeIn (this, 150);
    setVisible (true);
    toFront (true);

    // Entered with no callback and no deletion on dismissal; answer and hideDialog are what leave
    // it.
    if (! isCurrentlyModal (false))
        enterModalState (true, nullptr, false);

    if (type == busy && callback)
    {
        // The lambda holds its own copy, so a later show that replaces the member does not change
        // which callback this delayed call runs.
        auto delayed = callback;
        juce::Timer::callAfterDelay (150, [delayed] { delayed (false); });
    }
}

void QvoDialogWindow::hideDialog()
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    // Only a dialog on screen gets the fade; every call hides it, leaves the modal state and stops
    // the timer, so calling it twice changes nothing more.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut (this, 150);

    setVisible (false);

    if (isCurrentlyModal (false))
        exitModalState (0);

    stopTimer();
}

void QvoDialogWindow::tick()
{
    if (type == selfClosingMessage)
    {
        progress += step;

        if (progress >= (float) getWidth())
        {
            stopTimer();
            hideDialog();
        }

        repaint();
    }
    else if (type == busy)
    {
        // The busy phase gains 0.2 rad every 40 ms and is pulled back by 2π once past π, so it
        // stays in (−π, π]; one full swing takes about 31 ticks, some 1.26 s.
        progress += 0.2f;

        if (progress > 3.1415927f)
            progress -= 6.2831855f;

        repaint();
    }
}

void QvoDialogWindow::timerCallback()
{
    tick();
}

bool QvoDialogWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // A key pressed with shift, control or alt is left to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
        answer (true);
    else if (code == juce::KeyPress::escapeKey)
        answer (false);

    // Not consumed: the key travels on to the other handlers.
    return false;
}

void QvoDialogWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr)
        e.eventComponent->toFront (true);
}

void QvoDialogWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The body colour's slight transparency let the page behind show through the text:
    // the body is laid on a base of its own colour made opaque, so it reads the same and
    // hides what lies behind.
    g.setColour (backgroundColour.withAlpha (1.0f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (juce::Colour (0xFFA0A0A0));
    g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, 30.0f, 5.0f);

    g.setColour (juce::Colour (0xFFFAFAFA));
    g.setFont (22.0f);
    g.drawText (title, 6, 4, getWidth() - 12, 30, juce::Justification::centredLeft, true);

    if (type == busy)
    {
        // At 400 by 200 the ball's centre swings between x 160 and 240, from y 180 at the middle
        // up to 170 at either end, on a line hung from (200, 100).
        const auto s = std::sin (progress);
        const juce::Point<float> ball ((1.0f + 0.2f * s) * w / 2.0f, (h - 20.0f) - 10.0f * s * s);
        g.setColour (juce::Colour (0xFFFAFAFA));
        g.drawLine (w / 2.0f, 100.0f, ball.x, ball.y, 5.0f);
        g.fillEllipse (ball.x - 20.0f, ball.y - 20.0f, 40.0f, 40.0f);
    }

    // The translucent bar lies over the title strip and narrows by step each tick; once progress
    // reaches the width, nothing is drawn.
    if (type == selfClosingMessage && w - progress > 0.0f)
    {
        g.setColour (juce::Colour (0x80FFFFFF));
        g.fillRoundedRectangle (2.0f, 2.0f, w - progress, 30.0f, 5.0f);
    }

    // When the scrolling editor is shown it draws the text, so paint stops here rather than
    // drawing it twice.
    if (body.isVisible())
        return;

    g.setColour (juce::Colour (0xFFFAFAFA));
    g.setFont (16.0f);
    g.drawMultiLineText (text, 10, 60, juce::jmax (0, getWidth() - 20), juce::Justification::topLeft, 0.0f);
}

float QvoDialogWindow::textBottom() const
{
    // As drawMultiLineText lays it out.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (juce::Font (16.0f), text, 10.0f, 60.0f, (float) juce::jmax (0, getWidth() - 20),
                             juce::Justification::topLeft, 0.0f);
    // With the last argument true, whitespace glyphs count, so blank trailing lines add to the
    // height.
    return glyphs.getBoundingBox (0, -1, true).getBottom();
}
