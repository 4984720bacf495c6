/*
 * Makes a slider that is its own look-and-feel, so the framework calls its drawRotarySlider and
 * that drawing reads colours from the knob's own colour table. bodyRadius sizes both the drawn
 * body and getShadowPath, keeping shadow and body the same radius.
 */
#include "widgets/QvoCustomKnob.h"

QvoCustomKnob::QvoCustomKnob (const juce::String&, float reduction, bool conflictMode)
    : QvoLongPressSlider (juce::Slider::RotaryHorizontalVerticalDrag, conflictMode),
      radiusReduction (reduction)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Positions run 0 to 1, so drawRotarySlider gets a value proportional to the range.
    setRange (0.0, 1.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A drag of 256 pixels covers the whole range.
    setMouseDragSensitivity (256);

    // These defaults go into the look-and-feel's table, not the component's, since drawing reads
    // from there.
    juce::LookAndFeel_V4::setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF404040));
    juce::LookAndFeel_V4::setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF606060));
    juce::LookAndFeel_V4::setColour (juce::Slider::thumbColourId, juce::Colour (0xFFABAB2A));

    setLookAndFeel (this);
}

QvoCustomKnob::~QvoCustomKnob()
{
    // The look-and-feel is a base of this object: detach it before that base goes away.
    setLookAndFeel (nullptr);
}

void QvoCustomKnob::setKnobColour (int colourId, juce::Colour colour)
{
    juce::LookAndFeel_V4::setColour (colourId, colour);
    repaint();
}

void QvoCustomKnob::setInnerLabel (const juce::String& text)
{
    innerLabel = text;
    repaint();
}

float QvoCustomKnob::bodyRadius (int width, int height) const
{
    // Integer halves, less the reduction: 61 by 50 with reduction 3 gives 25 - 3 = 22.
    return (float) juce::jmin (height / 2, width / 2) - radiusReduction;
}

juce::Path QvoCustomKnob::getShadowPath() const
{
    const auto r = bodyRadius (getWidth(), getHeight());
    const auto cx = (float) (getWidth() / 2), cy = (float) (getHeight() / 2);

    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}

void QvoCustomKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float position, float startAngle, float endAngle,
                                      juce::Slider&)
{
    const auto r = bodyRadius (width, height);

    // A reduction at least half the smaller side leaves nothing to draw.
    if (r <= 0.0f)
        return;

    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const juce::Rectangle<float> box (cx - r, cy - r, 2.0f * r, 2.0f * r);
    // Position 0 points at the start angle, 1 at the end angle.
    const auto angle = startAngle + position * (endAngle - startAngle);

    g.setColour (juce::LookAndFeel::findColour (juce::Slider::backgroundColourId));
    g.fillEllipse (box);

    if (innerLabel.isNotEmpty())
    {
        g.setColour (juce::LookAndFeel::findColour (juce::Slider::textBoxTextColourId));
        g.setFont (12.0f);
        g.drawText (innerLabel, box.toNearestInt(), juce::Justification::centred, true);
    }

    g.setColour (juce::LookAndFeel::findColour (juce::Slider::textBoxOutlineColourId));
    g.drawEllipse (box, 1.0f);

    juce::Path notch;
    // Around the origin, pointing up: from the rim inward by 30 percent of the radius, 3 pixels
    // wide.
    notch.addRectangle (-1.5f, -r, 3.0f, 0.3f * r);
    g.setColour (juce::LookAndFeel::findColour (juce::Slider::thumbColourId));
    // Rotated about the origin first, then moved to the knob's centre.
    g.fillPath (notch, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
