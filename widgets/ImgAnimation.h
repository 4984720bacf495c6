#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A frame of an image strip chosen by a position 0..1, drawn unscaled at the top-left
    corner; black when there is no image. */
class ImgAnimation : public juce::Component
{
public:
    ImgAnimation (const juce::Image& strip, int numFrames);
    ~ImgAnimation() override;

    /** frame = int ((N - 1) x position), clamped to the strip; repaints only when the
        frame changes and the strip has two frames or more. */
    void setPosition (float position);

    /** Sets the frame directly (clamped to the strip) and repaints. */
    void setFrame (int frame);

    float getPosition() const noexcept   { return position; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept    { return numFrames; }
    int getFrameHeight() const noexcept  { return frameHeight; }

    void paint (juce::Graphics&) override;

private:
    juce::Image strip;
    int numFrames = 1;
    float position = 0.0f;
    int currentFrame = 0;
    int frameWidth = 0, frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgAnimation)
};
