#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The framework slider plus a long-press callback, a right-click callback and the
    drag-conflict mode, in which a slider inside a scrolling viewport shares its drags with
    the viewport: the first movement beyond the threshold decides who takes the drag.

    The constructor does not set the slider style; each subclass does. The style given
    here only selects the drag rule. */
class QvoLongPressSlider : public juce::Slider,
                           public juce::Timer
{
public:
    QvoLongPressSlider (juce::Slider::SliderStyle dragStyle, bool dragConflict);
    ~QvoLongPressSlider() override;

    /** Called 1000 ms after a press that was neither dragged nor released. */
    std::function<void()> onLongPress;

    /** Called on a release of the right mouse button, after the slider's own handling. */
    std::function<void()> onRightClick;

    /** Called when the wheel moves over the enabled slider, before the slider takes the
        movement (a burst of wheel steps is one edit for whoever listens). */
    std::function<void()> onWheelMove;

    /** Axis decided for the current drag: 0 undecided, 1 vertical (rotary: claimed),
        2 horizontal. */
    int getDragAxis() const noexcept { return dragAxis; }

    bool isDragConflictMode() const noexcept { return dragConflict; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int longPressMs = 1000;

private:
    void timerCallback() override;

    int dragThreshold = 2;
    int dragStyle;
    bool dragConflict;
    int dragAxis = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoLongPressSlider)
};
