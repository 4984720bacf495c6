/*
 * Paints a horizontal slider as a rounded track in a darker shade of its colour, with a square
 * thumb in the colour itself and an outline around the track; thumbX maps the value onto the
 * travel the thumb has along the track.
 */
#include "widgets/QvoCustomSlider.h"

QvoCustomSlider::QvoCustomSlider (int width, int height, bool conflictMode)
    : QvoLongPressSlider (juce::Slider::LinearHorizontal, conflictMode)
{
    // Keeps the position and sets only the size.
    setBounds (getX(), getY(), width, height);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setRange (0.0, 1.0);
    setSliderSnapsToMousePosition (false);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setScrollWheelEnabled (false);
    juce::Component::setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    juce::Component::setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

QvoCustomSlider::~QvoCustomSlider() = default;

void QvoCustomSlider::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void QvoCustomSlider::setCornerSize (float newCornerSize)
{
    cornerSize = newCornerSize;
}

juce::Colour QvoCustomSlider::trackColourFor (juce::Colour c)
{
    // Each channel is halved twice with truncation, 200 becoming 50; alpha is kept.
    auto quarter = [] (juce::uint8 v) { return (juce::uint8) (int) ((int) (v * 0.5) * 0.5); };
    return juce::Colour (quarter (c.getRed()), quarter (c.getGreen()), quarter (c.getBlue()), c.getAlpha());
}

float QvoCustomSlider::thumbX() const
{
    const auto w1 = (float) juce::jmax (0, getWidth() - 1);
    const auto h1 = (float) juce::jmax (0, getHeight() - 1);
    const auto s = h1 - 4.0f;
    const auto range = getMaximum() - getMinimum();

    if (range <= 0.0)
        return 2.5f;

    // Width 101, height 21: w1 100, thumb 16, travel 80, so value 0.5 of 0..1 gives 42.5.
    return (float) ((getValue() - getMinimum()) * (double) (w1 - s - 4.0f) / range) + 2.5f;
}

void QvoCustomSlider::paint (juce::Graphics& g)
{
    const auto w1 = (float) juce::jmax (0, getWidth() - 1);
    const auto h1 = (float) juce::jmax (0, getHeight() - 1);
    const auto s = h1 - 4.0f;

    g.setColour (trackColourFor (colour));
    g.fillRoundedRectangle (0.5f, 0.5f, w1, h1, cornerSize);

    g.setColour (colour);

    // The thumb is drawn only when the height leaves it a positive size.
    if (s > 0.0f)
        g.fillRoundedRectangle (thumbX(), 2.5f, s, s, cornerSize - 1.0f);

    g.drawRoundedRectangle (0.5f, 0.5f, w1, h1, cornerSize, 1.0f);
}
