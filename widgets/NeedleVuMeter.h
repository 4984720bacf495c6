#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A needle drawn from an image strip over a background image. The level picks the
    frame int ((N - 1) x level) without clamping: a level beyond the strip draws no
    needle. */
class NeedleVuMeter : public juce::Component
{
public:
    NeedleVuMeter (const juce::Image& background, const juce::Image& needleStrip, int numFrames);
    ~NeedleVuMeter() override;

    /** Level 0..1; picks the needle frame and repaints when it changed. */
    void setLevel (float level);

    /** Sets the needle frame directly and repaints. */
    void setFrame (int frame);

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept    { return numFrames; }
    int getFrameHeight() const noexcept  { return frameHeight; }

    void paint (juce::Graphics&) override;

private:
    juce::Image background, needleStrip;
    int numFrames = 1, currentFrame = 0;
    int frameWidth = 0, frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};
