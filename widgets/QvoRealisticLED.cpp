/*
 * Draws a round lamp in its colour at the stored brightness, with a glow, a highlight and a darker
 * rim. The setters store the value and repaint, and resized rebuilds both paths from the width
 * alone.
 */
#include "widgets/QvoRealisticLED.h"

#include "widgets/ColourShading.h"

#include <cmath>

QvoRealisticLED::QvoRealisticLED()
{
    repaint();
}

QvoRealisticLED::~QvoRealisticLED() = default;

void QvoRealisticLED::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void QvoRealisticLED::setBrightness (float newBrightness)
{
    if (! std::isfinite (newBrightness))
        return;

    const auto clamped = juce::jlimit (minimumBrightness, 1.0f, newBrightness);

    // An unchanged value skips the repaint.
    if (clamped == brightness)
        return;

    brightness = clamped;
    repaint();
}

juce::Colour QvoRealisticLED::lampColour() const
{
    return colour.withBrightness (brightness);
}

void QvoRealisticLED::resized()
{
    const auto w = (float) getWidth();
    lampPath.clear();
    lampPath.addEllipse (0.2f * w, 0.2f * w, 0.6f * w, 0.6f * w);
    highlightPath = lampPath;
    // With width 50 the lamp sits at (10, 10), 30 across, and the highlight at (16.5, 16.5), 12
    // across.
    highlightPath.applyTransform (juce::AffineTransform::scale (0.4f).translated (0.25f * w, 0.25f * w));
}

void QvoRealisticLED::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto c = lampColour();

    // Width 40 at brightness 0.4 gives radius 4; a radius that truncates to 0 draws no glow.
    const auto glowRadius = (int) (w * 0.25f * brightness);

    if (glowRadius > 0)
        juce::DropShadow (c, glowRadius, {}).drawForPath (g, lampPath);

    g.setColour (c);
    g.fillPath (lampPath);

    juce::DropShadow (ColourShading::lightenedBy (c, 0.5714286f), 1, {}).drawForPath (g, highlightPath);

    g.setColour (ColourShading::darkenedBy (c, 0.5263158f));
    g.strokePath (lampPath, juce::PathStrokeType (2.0f));
}
