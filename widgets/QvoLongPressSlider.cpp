/*
 * A slider that adds a long-press timer, right-click and wheel callbacks, and can share drags with
 * an enclosing viewport. A press starts the 1000 ms timer only when a long-press callback is set,
 * and any drag or the release stops it, so the callback fires only for a press held still. In
 * drag-conflict mode, dragAxis records which side won the current drag and is reset at the
 * release. Once the slider claims a drag, setViewportIgnoreDragFlag keeps the viewport from
 * scrolling.
 */
#include "widgets/QvoLongPressSlider.h"

#include <cmath>

QvoLongPressSlider::QvoLongPressSlider (juce::Slider::SliderStyle style, bool conflict)
    : dragStyle ((int) style), dragConflict (conflict)
{
}

QvoLongPressSlider::~QvoLongPressSlider()
{
    stopTimer();
}

void QvoLongPressSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);

    if (onLongPress)
        startTimer (longPressMs);
}

void QvoLongPressSlider::timerCallback()
{
    // Stopped first so the callback fires once per press, not every 1000 ms.
    stopTimer();

    if (onLongPress)
        onLongPress();
}

void QvoLongPressSlider::mouseDrag (const juce::MouseEvent& e)
{
    stopTimer();

    if (! dragConflict)
    {
        if (isEnabled())
            juce::Slider::mouseDrag (e);

        return;
    }

    const auto offset = e.position - e.mouseDownPosition;
    const auto dx = juce::roundToInt (offset.x);
    const auto dy = juce::roundToInt (offset.y);

    bool moves = false;

    switch (dragStyle)
    {
        case juce::Slider::LinearHorizontal:
            // Whichever axis first passes 2 pixels decides. Vertical is tested first, so a move of
            // dx 3, dy 3 in one event hands the drag to the viewport and the slider stays still.
            if (dragAxis == 0)
            {
                if (std::abs (dy) > dragThreshold)
                    dragAxis = 1;
                else if (std::abs (dx) > dragThreshold)
                {
                    dragAxis = 2;
                    setViewportIgnoreDragFlag (true);
                }
            }
            moves = (dragAxis == 2);
            break;

        case juce::Slider::LinearVertical:
            if (dragAxis == 0)
            {
                if (std::abs (dx) > dragThreshold)
                    dragAxis = 2;
                else if (std::abs (dy) > dragThreshold)
                {
                    dragAxis = 1;
                    setViewportIgnoreDragFlag (true);
                }
            }
            moves = (dragAxis == 1);
            break;

        default:
            // Knobs move from the first pixel and claim the drag once it is long enough.
            if (dragAxis == 0 && juce::roundToInt (std::hypot ((double) dx, (double) dy)) > dragThreshold)
            {
                dragAxis = 1;
                setViewportIgnoreDragFlag (true);
            }
            moves = true;
            break;
    }

    if (moves)
        juce::Slider::mouseDrag (e);
}

void QvoLongPressSlider::mouseUp (const juce::MouseEvent& e)
{
    if (dragConflict)
    {
        // Reset here so the next press starts undecided and the viewport scrolls again.
        setViewportIgnoreDragFlag (false);
        dragAxis = 0;
    }

    juce::Slider::mouseUp (e);
    stopTimer();

    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void QvoLongPressSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onWheelMove && isEnabled() && isScrollWheelEnabled())
        onWheelMove();

    juce::Slider::mouseWheelMove (e, wheel);
}
