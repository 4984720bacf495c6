/*
 * An X/Y pad that maps the knob image's top-left pixel to two values between minimum and maximum,
 * and back. Presses, drags and releases all go through pointerStep, which clamps the knob,
 * recomputes both values and reports them through onChange. setValues goes the other way and only
 * repositions the knob. Both directions use the same travel (width minus three margins, half the
 * knob and the offset), so a value round-trips.
 */
#include "widgets/QvoPadXY.h"

#include <cmath>

QvoPadXY::QvoPadXY (juce::Image backgroundImage, juce::Image knobImage, int mx, int my)
    : background (std::move (backgroundImage)), knob (std::move (knobImage)), marginX (mx), marginY (my)
{
    knobWidth = knob.isValid() ? knob.getWidth() : 0;
    knobHeight = knob.isValid() ? knob.getHeight() : 0;
    // A value equal to minimum lands on the margin whatever the travel, so this works before the
    // pad has a size.
    setValues (0.0f, 0.0f);
}

QvoPadXY::~QvoPadXY() = default;

void QvoPadXY::setValues (float newX, float newY)
{
    xValue = newX;
    yValue = newY;

    const auto range = maximum - minimum;
    const auto travelX = (float) (getWidth() - 2 * marginX - knobWidth / 2 - knobOffsetX - marginX);
    const auto travelY = (float) (getHeight() - 2 * marginY - knobHeight / 2 - knobOffsetY - marginY);

    // The owner may place the knob beyond the drag limit; the position is limited in
    // floating point before it becomes a pixel, so a huge or non-finite value cannot
    // overflow an integer.
    const auto pixel = [&] (float travel, float v, int margin)
    {
        // Example: width 200, margin 10 and a knob 20 wide give a travel of 160, so x 0.5 places
        // the knob at 80 + 10 = 90.
        const auto p = range != 0.0f ? (double) travel * (double) ((v - minimum) / range) + (double) margin : (double) margin;
        return std::isfinite (p) ? (int) juce::jlimit (-1.0e6, 1.0e6, p) : margin;
    };

    knobX = pixel (travelX, xValue, marginX);
    knobY = pixel (travelY, yValue, marginY);
    repaint();
}

void QvoPadXY::pointerStep (const juce::MouseEvent& e)
{
    const int w = getWidth(), h = getHeight();
    const int limitX = w - knobWidth / 2 - 2 * marginX - knobOffsetX;
    const int limitY = h - 2 * marginY - knobOffsetY - knobHeight / 2;

    knobX = std::min (std::max (e.x - (knobWidth / 2 + knobOffsetX), marginX), limitX);
    knobY = std::min (std::max (e.y - (knobOffsetY + knobHeight / 2), marginY), limitY);
    repaint();

    // A pad with no room to move the knob in reports the minimum instead of dividing by 0.
    const auto range = maximum - minimum;
    const int travelX = limitX - marginX;
    const int travelY = limitY - marginY;

    xValue = travelX != 0 ? (float) (knobX - marginX) * range / (float) travelX + minimum : minimum;
    yValue = travelY != 0 ? (float) (knobY - marginY) * range / (float) travelY + minimum : minimum;

    if (onChange)
        onChange (xValue, yValue);
}

void QvoPadXY::mouseDown (const juce::MouseEvent& e)
{
    pointerStep (e);

    // Runs after pointerStep so the callback sees the new values.
    if (onMouseButton)
        onMouseButton (e);
}

void QvoPadXY::mouseDrag (const juce::MouseEvent& e)
{
    pointerStep (e);
}

void QvoPadXY::mouseUp (const juce::MouseEvent& e)
{
    pointerStep (e);

    if (onMouseButton)
        onMouseButton (e);
}

void QvoPadXY::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    if (knob.isValid())
        g.drawImageAt (knob, knobX, knobY);
}
