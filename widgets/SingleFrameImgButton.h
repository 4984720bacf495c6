#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A single image that acts as a button: drawn scaled to the component, clicked by a
    release that was not dragged. */
class SingleFrameImgButton : public juce::Component
{
public:
    SingleFrameImgButton (const juce::Image& image, float opacity);
    ~SingleFrameImgButton() override;

    /** Called on a release (any button) without a drag since the press. */
    std::function<void (const juce::MouseEvent&)> onClick;

    const juce::Image& getImage() const noexcept { return image; }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleFrameImgButton)
};
