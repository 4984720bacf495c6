#pragma once

#include "widgets/QvoLongPressSlider.h"

/** A knob drawn from a vertical image strip: the frame follows the value, drawn unscaled
    at the top-left corner. A reversed knob runs its strip backwards and turns a drag up or
    to the right into a lower value, so that the picture still turns the same way. Drawbars
    are reversed knobs. */
class ImgRotaryKnob : public QvoLongPressSlider
{
public:
    ImgRotaryKnob (const juce::Image& strip, int numFrames, bool reversed, bool dragConflict);
    ~ImgRotaryKnob() override;

    /** Endless rotation: a drag past either end wraps round to the other end. */
    void setEndless (bool endless);

    /** Replaces the strip (frame sizes follow it when the image is valid) and repaints. */
    void setStrip (const juce::Image& strip, int numFrames);

    /** Frame shown for the current value: int ((v - min) / (max - min) x (N - 1)), v the
        value, mirrored in the range when reversed. */
    int frameForValue (double value) const;

    int getCurrentFrame() const noexcept  { return currentFrame; }
    int getNumFrames() const noexcept     { return numFrames; }
    int getFrameWidth() const noexcept    { return frameWidth; }
    int getFrameHeight() const noexcept   { return frameHeight; }
    bool isReversed() const noexcept      { return reversed; }
    const juce::Image& getStrip() const noexcept { return strip; }

    void paint (juce::Graphics&) override;
    juce::String getTextFromValue (double value) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    juce::Image strip;
    int numFrames = 1;
    int currentFrame = 0;
    int frameWidth = 16, frameHeight = 16;
    bool reversed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgRotaryKnob)
};
