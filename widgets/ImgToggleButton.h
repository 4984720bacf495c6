#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A latching or momentary button drawn from a vertical image strip, scaled to the
    component: frame 0 off, frame N - 1 on, and frame 1 while pressed when the strip has
    more than two frames. It does its own press handling, so the framework button's repeat
    setting has no effect on it. */
class ImgToggleButton : public juce::ToggleButton,
                        public juce::Timer
{
public:
    ImgToggleButton (const juce::Image& strip, int numFrames, bool latching, bool reversed);
    ~ImgToggleButton() override;

    /** Called on a release of the right button, in place of a click. */
    std::function<void()> onRightClick;

    /** Called 1000 ms into a press that was not released. */
    std::function<void()> onLongPress;

    /** Called after a click with the release event. */
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    /** Frame shown while not pressed: (N - 1) x (toggle state XOR reversed). */
    int restingFrame() const;

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept    { return numFrames; }
    int getFrameHeight() const noexcept  { return frameHeight; }
    bool isLatching() const noexcept     { return latching; }
    bool isPressed() const noexcept      { return pressed; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    bool latching, pressed = false, reversed;
    juce::Image strip;
    int numFrames = 1, currentFrame = 0;
    int frameWidth = 0, frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgToggleButton)
};
