#pragma once

#include "widgets/QvoLongPressSlider.h"

/** A flat horizontal slider: a rounded track a quarter as bright as its colour, with a
    square thumb in the colour and an outline. It sizes itself at construction. */
class QvoCustomSlider : public QvoLongPressSlider
{
public:
    QvoCustomSlider (int width, int height, bool dragConflict);
    ~QvoCustomSlider() override;

    /** Thumb and outline colour; the track follows it. Repaints. */
    void setColour (juce::Colour colour);

    /** Corner radius; takes effect at the next paint. */
    void setCornerSize (float cornerSize);

    juce::Colour getColour() const noexcept { return colour; }
    float getCornerSize() const noexcept    { return cornerSize; }

    /** The track colour: red, green and blue each halved twice with truncation. */
    static juce::Colour trackColourFor (juce::Colour colour);

    /** Left edge of the thumb for the current value. */
    float thumbX() const;

    void paint (juce::Graphics&) override;

    // The framework's Component::setColour stays reachable beside our own overload.
    using juce::Component::setColour;

private:
    juce::Colour colour { 0xFFA0A0A0 };
    float cornerSize = 6.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoCustomSlider)
};
