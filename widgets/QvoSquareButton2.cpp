/*
 * Draws a flat button filled with the colour from currentFillColour, showing either the on or off
 * text (chosen by toggle state) or an icon. Mouse handling decides whether a press clicks:
 * mouseDown arms the button, mouseDrag disarms it once a drag-cancel press moves past the
 * tolerance, and mouseUp passes the release to ToggleButton only while armed and enabled.
 */
#include "widgets/QvoSquareButton2.h"

#include "widgets/ColourShading.h"

#include <cmath>

QvoSquareButton2::QvoSquareButton2 (const juce::String& buttonText, int buttonMode, bool cancelOnDrag)
    : mode (buttonMode), onText (buttonText), offText (buttonText), dragCancel (cancelOnDrag)
{
    setButtonText (buttonText);

    // Only mode 1 changes the cursor, and only mode 0 toggles, so any other mode value gives a
    // momentary button with the default cursor.
    if (mode == 1)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // A toggle button latches on each click; a momentary one only clicks.
    setClickingTogglesState (mode == 0);
}

QvoSquareButton2::~QvoSquareButton2() = default;

void QvoSquareButton2::setTexts (const juce::String& off, const juce::String& on)
{
    offText = off;
    // An empty on text falls back to the off text, so the label does not vanish when toggled on.
    onText = on.isEmpty() ? off : on;
    repaint();
}

void QvoSquareButton2::setButtonImage (const juce::Image& icon, float opacity, int width, int height)
{
    // An invalid image is stored as a null image, so paint's isValid check draws the text instead.
    iconImage = icon.isValid() ? icon : juce::Image();
    // NaN or infinite opacity becomes 1, and finite values are clamped: 1.7 becomes 1.0 and -0.2
    // becomes 0.0.
    iconOpacity = std::isfinite (opacity) ? juce::jlimit (0.0f, 1.0f, opacity) : 1.0f;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

void QvoSquareButton2::setRound (bool shouldBeRound)
{
    round = shouldBeRound;
    repaint();
}

juce::Path QvoSquareButton2::getShadowPath() const
{
    juce::Path p;
    const auto bounds = getLocalBounds().toFloat();

    if (round)
        p.addEllipse (bounds);
    else
        p.addRoundedRectangle (bounds, 2.0f);

    return p;
}

void QvoSquareButton2::mouseDown (const juce::MouseEvent& e)
{
    // Every press re-arms the button, so a cancelled press does not carry over to the next one.
    armed = true;
    juce::ToggleButton::mouseDown (e);
}

void QvoSquareButton2::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragCancel)
        return;

    const auto offset = e.position - e.mouseDownPosition;

    // Each axis is rounded and then compared: a drag of 5.4 px rounds to 5 and stays armed, while
    // 5.6 rounds to 6 and disarms. Dragging back does not re-arm the button.
    if (std::abs (juce::roundToInt (offset.x)) > dragTolerance
        || std::abs (juce::roundToInt (offset.y)) > dragTolerance)
    {
        armed = false;
        repaint();
    }
}

void QvoSquareButton2::mouseUp (const juce::MouseEvent& e)
{
    // The base class makes the click on release, so a disarmed or disabled release produces no
    // click.
    if (isEnabled() && armed)
        juce::ToggleButton::mouseUp (e);
}

juce::Colour QvoSquareButton2::currentFillColour() const
{
    if (! isEnabled())
        return juce::Colour (0xFF808080);

    auto c = findColour (juce::TextButton::buttonColourId);

    if (mode == 0 && getToggleState())
    {
        // A fully transparent colour stays transparent, and any other alpha becomes opaque (128
        // becomes 255).
        const auto alpha = c.getAlpha() == 0 ? (juce::uint8) 0 : (juce::uint8) 255;
        c = c.withLightness (0.75f).withAlpha (alpha);
        c = c.withSaturation (0.85f);
    }

    return c;
}

const juce::String& QvoSquareButton2::currentText() const
{
    return getToggleState() ? onText : offText;
}

void QvoSquareButton2::paint (juce::Graphics& g)
{
    const auto c = currentFillColour();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (c);

    if (round)
        g.fillEllipse (bounds);
    else
        g.fillRoundedRectangle (bounds, 3.0f);

    if (! iconImage.isValid())
    {
        // The font height is 60% of the button height with a floor of 14: a 40 px button gets 24,
        // and a 20 px one gets 14 instead of 12.
        g.setFont (juce::jmax (14.0f, (float) getHeight() * 0.6f));
        g.setColour (ColourShading::contrastingBlackOrWhite (c));
        g.drawFittedText (currentText(), getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    // The opacity affects only the icon, since the text path has already returned.
    g.setOpacity (iconOpacity);

    if (iconWidth > 0 && iconHeight > 0)
    {
        // The icon is rescaled on every paint and centred. In a 60 px wide button a 24 px icon
        // starts at x = 18.
        const auto scaled = iconImage.rescaled (iconWidth, iconHeight, juce::Graphics::highResamplingQuality);
        g.drawImageAt (scaled, (getWidth() - iconWidth) / 2, (getHeight() - iconHeight) / 2);
    }
    else
    {
        // Without a size, the icon is fitted into the bounds with its aspect ratio kept, centred.
        g.drawImage (iconImage, bounds, juce::RectanglePlacement::centred);
    }
}
