#pragma once

#include "widgets/WindowPixmapFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

    /** The component that paints what lies under this widget (a page's background
        picture, with nothing else between them); null for none. With one, the widget is
        opaque: it paints that part of it itself, so that nothing behind it is painted
        when only the animation moved, and at one pixel a unit it keeps each frame
        composed over it, copied whole at the next turn. Where nothing else of its window
        is drawn over it (see UncoveredOnWindow), a new frame is then shown by the display
        from a copy kept there, without a paint of the window. The frames are composed
        anew when the widget moves or is resized; the component must outlive the widget or
        be set to null first. */
    void setBackdrop (juce::Component* under);

    /** Frames composed so far (for tests). */
    int getNumComposedFrames() const noexcept;

    /** Frames shown on the window by the display, without a paint (for tests). */
    int getNumFramesShownDirectly() const noexcept { return framesShownDirectly; }

    void paint (juce::Graphics&) override;
    void moved() override;
    void resized() override;

    /** The largest widget, in square units, whose frames are kept composed. */
    static constexpr int maxComposedArea = 128 * 128;

private:
    void paintBackdrop (juce::Graphics&) const;
    juce::Image compose (int frame) const;
    bool keepsComposedFrames() const noexcept;
    const juce::Image& composedFrame (int frame);
    bool showOnWindowNow();
    void forgetFrames();

    juce::Image strip;
    juce::Component::SafePointer<juce::Component> backdrop;
    std::vector<juce::Image> composed;
    WindowPixmapFrames framesOnDisplay;
    int framesShownDirectly = 0;
    int numFrames = 1;
    float position = 0.0f;
    int currentFrame = 0;
    int frameWidth = 0, frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgAnimation)
};
