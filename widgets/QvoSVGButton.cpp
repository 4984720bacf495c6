/*
 * A button shaped by an SVG outline, either latching or momentary. A latching one lets the
 * framework toggle its state on each click and fills with the on or off colour. A momentary one
 * sets fadeLevel to 1 at each press, and a 40 ms timer lowers it by fadeStep to 0, blending from
 * the on colour back to the off colour. While disabled, grey replaces both colours.
 */
#include "widgets/QvoSVGButton.h"

#include "core/files/UserFiles.h"
#include "widgets/ColourShading.h"

#include <cmath>

// A fade-out of 200 ms gives a step of 0.2, so five 40 ms ticks take the level from 1 to 0.
QvoSVGButton::QvoSVGButton (bool isLatching, float fadeOutMs)
    : latching (isLatching)
{
    // 25 ticks per second; a time of 0 or less (or not a number) ends the fade at once.
    fadeStep = (std::isfinite (fadeOutMs) && fadeOutMs > 0.0f) ? 1000.0f / fadeOutMs / 25.0f : 1.0f;
    outline.setUsingNonZeroWinding (true);

    if (! latching)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // A latching button turns on and off with each click.
    setClickingTogglesState (latching);
}

QvoSVGButton::~QvoSVGButton()
{
    stopTimer();
}

void QvoSVGButton::setTexts (const juce::String& off, const juce::String& on)
{
    offText = off;
    onText = on;
}

void QvoSVGButton::setColours (juce::Colour off, juce::Colour on)
{
    offColour = off;
    onColour = on;
}

void QvoSVGButton::setSVG (const juce::String& svgText, float newOpacity)
{
    // A non-finite opacity falls back to 1; other values are clamped to 0..1.
    opacity = std::isfinite (newOpacity) ? juce::jlimit (0.0f, 1.0f, newOpacity) : 1.0f;

    if (auto xml = UserFiles::parseXml (svgText))
    {
        drawable = juce::Drawable::createFromSVG (*xml);

        if (drawable != nullptr)
        {
            auto path = drawable->getOutlineAsPath();
            const auto area = getLocalBounds().toFloat();

            // An empty outline, or a component with no size, is stored unscaled.
            if (! path.isEmpty() && ! area.isEmpty())
                path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));

            outline = path;
            outline.setUsingNonZeroWinding (true);
        }
    }

    repaint();
}

juce::Path QvoSVGButton::getShadowPath() const
{
    return outline;
}

void QvoSVGButton::mouseDown (const juce::MouseEvent& e)
{
    if (! latching)
    {
        if (onMouseDown)
            onMouseDown (e);

        fadeLevel = 1.0f;

        if (! isTimerRunning())
            startTimer (40);
    }

    // The callback and the fade start before the framework's own press handling.
    juce::ToggleButton::mouseDown (e);
}

void QvoSVGButton::fadeTick()
{
    fadeLevel -= fadeStep;

    if (fadeLevel <= 0.0f)
    {
        fadeLevel = 0.0f;
        stopTimer();
    }

    repaint();
}

void QvoSVGButton::timerCallback()
{
    fadeTick();
}

juce::Colour QvoSVGButton::currentFillColour() const
{
    if (! isEnabled())
        return juce::Colour (0xFF808080);

    if (latching)
        return getToggleState() ? onColour : offColour;

    return offColour.interpolatedWith (onColour, fadeLevel);
}

void QvoSVGButton::paint (juce::Graphics& g)
{
    g.setColour (currentFillColour());
    g.setOpacity (opacity);
    g.fillPath (outline);

    if (onText.isEmpty() && offText.isEmpty())
        return;

    const bool latchedOn = latching && getToggleState();
    g.setOpacity (1.0f);
    g.setFont (18.0f);
    // A latched-on button shows the on text; every other state shows the off text.
    g.setColour (ColourShading::contrastingBlackOrWhite (latchedOn ? offColour : onColour));
    g.drawFittedText (latchedOn ? onText : offText, getLocalBounds(), juce::Justification::centred, 1);
}
