#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An X/Y pad: a knob image moved over a background image, reporting two values in
    0..1 at once (x grows to the right, y downwards). */
class QvoPadXY : public juce::Component
{
public:
    QvoPadXY (juce::Image backgroundImage, juce::Image knobImage, int marginX, int marginY);
    ~QvoPadXY() override;

    /** Stores both values and places the knob (not clamped); calls nothing. */
    void setValues (float newX, float newY);

    float getXValue() const noexcept { return xValue; }
    float getYValue() const noexcept { return yValue; }
    juce::Point<int> getKnobPosition() const noexcept { return { knobX, knobY }; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (float, float)> onChange;
    std::function<void (const juce::MouseEvent&)> onMouseButton;

private:
    void pointerStep (const juce::MouseEvent& e);

    juce::Image background, knob;
    int knobX = 0, knobY = 0;
    float minimum = 0.0f, maximum = 1.0f;
    int knobOffsetX = 0, knobOffsetY = 0;
    int knobWidth = 0, knobHeight = 0;
    float xValue = 0.0f, yValue = 0.0f;
    int marginX = 0, marginY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoPadXY)
};
