/*
 * A toggle button drawn as a switch of two halves with a sliding cap. The cap's place is the
 * difference of position and target. A click resets position to 0 and lets the 33 ms timer raise
 * it to 1, moving the cap to the side the new state needs. For a state set without a click,
 * buttonStateChanged sets position to 1 at once. A running timer tells buttonStateChanged to leave
 * an animation alone.
 */
#include "widgets/QvoRockerSwitch.h"

QvoRockerSwitch::QvoRockerSwitch (const juce::String& buttonText)
{
    setButtonText (buttonText);
}

QvoRockerSwitch::~QvoRockerSwitch()
{
    stopTimer();
}

void QvoRockerSwitch::setColours (juce::Colour background, juce::Colour sw, juce::Colour textCol,
                                  juce::Colour on, juce::Colour outline)
{
    backgroundColour = background;
    switchColour = sw;
    textColour = textCol;
    onColour = on;
    outlineColour = outline;
    repaint();
}

void QvoRockerSwitch::setStyle (int style)
{
    if (style == 0)      cornerSize = 0.0f;
    else if (style == 1) cornerSize = 7.0f;
    else if (style == 2) cornerSize = 15.0f;

    repaint();
}

void QvoRockerSwitch::setFullSize (bool shouldBeFullSize)
{
    fullSize = shouldBeFullSize;
    repaint();
}

void QvoRockerSwitch::setLabels (const juce::String& off, const juce::String& on)
{
    offLabel = off;
    onLabel = on;
}

void QvoRockerSwitch::setVersion (int newVersion)
{
    // Any value other than 1 becomes 2, so paint only sees these two.
    version = (newVersion == 1) ? 1 : 2;
    repaint();
}

juce::Path QvoRockerSwitch::getShadowPath() const
{
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, 80.0f, (float) getHeight(), cornerSize);
    return p;
}

void QvoRockerSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // Turning on sets target 0, so the cap moves from 0 to 1 (the right half); turning off sets
    // target 1, so it moves from 1 to 0.
    setToggleState (! getToggleState(), juce::sendNotificationSync);
    position = 0.0f;
    target = getToggleState() ? 0.0f : 1.0f;

    // Started before setState below, so if that changes the state, the buttonStateChanged it
    // triggers sees the running timer and does not jump the cap.
    if (! isTimerRunning())
        startTimer (33);

    // The framework's own release handling is skipped (it would click a second time), so
    // its pressed state is cleared here; otherwise a later state set by the owner would
    // be taken for a held press and not shown.
    setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

void QvoRockerSwitch::animationTick()
{
    // With a step of 0.2222 the position passes 0.222, 0.444, 0.667, 0.889 and 1.111, which is
    // clamped to 1 on the fifth tick.
    position += step;

    if (position >= 1.0f)
    {
        position = 1.0f;
        stopTimer();
    }

    repaint();
}

void QvoRockerSwitch::timerCallback()
{
    animationTick();
}

void QvoRockerSwitch::buttonStateChanged()
{
    // During a press or an animation the cap is left where it is.
    if (isDown() || isTimerRunning())
        return;

    target = getToggleState() ? 0.0f : 1.0f;
    position = 1.0f;
    repaint();
}

void QvoRockerSwitch::paint (juce::Graphics& g)
{
    const auto height = getHeight();
    const auto w = fullSize ? getWidth() : 80;
    // Each half is h2 wide: 40 pixels at the fixed 80-pixel size, half the width at full size.
    const auto h2 = fullSize ? w / 2 : 40;
    const auto p = capPosition();
    const auto fh = (float) h2, fheight = (float) height;

    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    auto withState = [alpha] (juce::Colour c) { return c.withMultipliedAlpha (alpha); };

    g.setFont (juce::jmin ((float) height * 0.75f, 15.0f));

    auto drawFrame = [&] (juce::Colour c)
    {
        g.setColour (withState (c));

        if (cornerSize > 0.0f)
            g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, fheight - 2.0f, cornerSize, 2.0f);
        else
            g.drawRect (0, 0, w, height, 1);
    };

    auto drawLabels = [&] (juce::Colour c)
    {
        g.setColour (withState (c));
        g.drawText (onLabel, 0, 0, h2, height, juce::Justification::centred, true);
        g.drawText (offLabel, h2, 0, h2, height, juce::Justification::centred, true);
    };

    // The first drawing tints the cap toward the on colour as it moves; the second tints the whole
    // body instead and, when corners are rounded, insets the cap by 4 pixels.
    if (version == 1)
    {
        g.setColour (withState (backgroundColour));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, fheight, cornerSize);
        drawFrame (switchColour);
        drawLabels (switchColour);
        g.setColour (withState (switchColour.interpolatedWith (onColour, p)));
        g.fillRoundedRectangle (p * fh, 0.0f, fh, fheight, cornerSize);
    }
    else
    {
        g.setColour (withState (backgroundColour.interpolatedWith (onColour, p)));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, fheight, cornerSize);
        drawFrame (outlineColour);
        drawLabels (textColour);
        g.setColour (withState (switchColour));

        if (cornerSize != 0.0f)
            g.fillRoundedRectangle (p * fh + 4.0f, 4.0f, fh - 8.0f, fheight - 8.0f, cornerSize - 2.0f);
        else
            g.fillRect (p * fh, 0.0f, fh, fheight);
    }
}
