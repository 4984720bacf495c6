#pragma once

#include "widgets/QvoLongPressSlider.h"

/** A vector-drawn knob: a round body with an outline ring, a notch and an optional label
    inside. It is its own look-and-feel, so its colours live in that look-and-feel's
    colour table under the framework's slider colour IDs: backgroundColourId (body),
    textBoxOutlineColourId (ring), thumbColourId (notch), textBoxTextColourId (label). */
class QvoCustomKnob : public QvoLongPressSlider,
                      public juce::LookAndFeel_V4
{
public:
    QvoCustomKnob (const juce::String& name, float radiusReduction, bool dragConflict);
    ~QvoCustomKnob() override;

    /** Sets one of the knob's colours in its own look-and-feel. */
    void setKnobColour (int colourId, juce::Colour colour);

    /** The text drawn inside the knob. */
    void setInnerLabel (const juce::String& text);
    const juce::String& getInnerLabel() const noexcept { return innerLabel; }

    /** The knob body as one ellipse, for the drop shadow. */
    juce::Path getShadowPath() const;

    /** Radius of the body for a component of this size. */
    float bodyRadius (int width, int height) const;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    // Callers reach the component's own colours; the knob's drawing colours are set with
    // setKnobColour.
    using juce::Component::setColour;
    using juce::Component::findColour;

private:
    juce::String innerLabel;
    float radiusReduction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoCustomKnob)
};
