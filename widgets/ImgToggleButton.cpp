/*
 * Makes a toggle button that is drawn from an image strip and handles its own presses. mouseDown
 * marks the press and shows the pressed frame, mouseDrag cancels it once the mouse strays a
 * component's size away, and mouseUp either flips the latched state or fires onClick. A timer
 * started on the press runs onLongPress after a second, and stopping it on release or destruction
 * keeps it from firing late.
 */
#include "widgets/ImgToggleButton.h"

#include "widgets/ImageStrip.h"

#include <cmath>

ImgToggleButton::ImgToggleButton (const juce::Image& image, int frames, bool isLatching, bool isReversed)
    : latching (isLatching), reversed (isReversed), strip (image),
      numFrames (ImageStrip::usableFrameCount (frames)),
      frameWidth (ImageStrip::frameWidth (image)),
      frameHeight (ImageStrip::frameHeight (image, frames))
{
    if (strip.isValid())
        setBounds (getX(), getY(), frameWidth, frameHeight);
}

ImgToggleButton::~ImgToggleButton()
{
    stopTimer();
}

int ImgToggleButton::restingFrame() const
{
    // With 3 frames, on and not reversed gives frame 2, and on and reversed gives frame 0.
    return (numFrames - 1) * ((getToggleState() != reversed) ? 1 : 0);
}

void ImgToggleButton::paint (juce::Graphics& g)
{
    if (! pressed)
        currentFrame = restingFrame();

    ImageStrip::drawFrameScaled (g, strip, currentFrame, frameWidth, frameHeight, getLocalBounds());
}

void ImgToggleButton::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;

    if (e.mods.isRightButtonDown())
        return;

    if (numFrames > 2)
    {
        currentFrame = 1;
        repaint();
    }

    if (onLongPress)
        startTimer (1000);
}

void ImgToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;

    if (std::abs (juce::roundToInt (offset.x)) > getWidth()
        || std::abs (juce::roundToInt (offset.y)) > getHeight())
    {
        pressed = false;
        repaint();
    }
}

void ImgToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // A press already cancelled by a drag or by a long press ends here with no effect.
    if (! pressed)
        return;

    pressed = false;
    stopTimer();

    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();

        return;
    }

    juce::Component::SafePointer<ImgToggleButton> safeThis (this);

    if (latching)
    {
        setToggleState (! getToggleState(), juce::sendNotificationSync);

        // Listeners run synchronously and may delete the button, so nothing is touched after that
        // happens.
        if (safeThis == nullptr)
            return;

        currentFrame = (numFrames - 1) * (getToggleState() ? 1 : 0);
    }
    else
    {
        currentFrame = 0;

        if (onClick)
            onClick();
    }

    if (safeThis == nullptr)
        return;

    if (onMouseUp)
        onMouseUp (e);

    if (safeThis != nullptr)
        repaint();
}

void ImgToggleButton::timerCallback()
{
    stopTimer();
    pressed = false;
    repaint();

    if (onLongPress)
        onLongPress();
}
