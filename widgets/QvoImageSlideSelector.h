#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shows one slide of a horizontal image strip in a scrolling viewport. The user drags
    the strip, clicks the arrow zones at the edges (a double click jumps to the first or
    last slide) or clicks the slide itself; the selector then snaps to the nearest slide
    with an animation. */
class QvoImageSlideSelector : public juce::Viewport,
                              private juce::Timer
{
public:
    QvoImageSlideSelector (juce::Image slideStrip, int numberOfSlides);
    ~QvoImageSlideSelector() override;

    void setRange (double minimum, double maximum);
    /** Shows the arrows in that colour. */
    void setArrowColour (juce::Colour colour);
    void setArrowColour (bool show, juce::Colour colour);

    /** Moves to a slide the way the owner does when its parameter changes: current index,
        no user scroll, target = index x slide width, snap after 50 ms, no callback. */
    void showSlide (int index);

    int getCurrentIndex() const noexcept { return currentIndex; }
    int getNumSlides() const noexcept { return numSlides; }
    int getSlideWidth() const noexcept { return slideWidth; }
    int getSlideHeight() const noexcept { return slideHeight; }
    double getRangeMinimum() const noexcept { return rangeMinimum; }
    double getRangeMaximum() const noexcept { return rangeMaximum; }
    int getTargetScrollX() const noexcept { return targetScrollX; }
    bool isUserScroll() const noexcept { return userScroll; }
    bool isSnapPending() const noexcept { return isTimerRunning(); }
    /** Runs the snap now (what the timer does when it fires). */
    void snapNow() { timerCallback(); }
    bool isAnimating() const noexcept { return animator.isAnimating(); }
    juce::ImageComponent& getContent() noexcept { return content; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    std::function<void (int)> onSlideChanged;
    std::function<void (int)> onSlideClicked;

private:
    void timerCallback() override;

    int targetScrollX = 0;
    int currentIndex = 0;
    int numSlides = 1, slideWidth = 0, slideHeight = 0;
    bool userScroll = true;
    bool showArrows = false;
    double rangeMinimum = 0.0, rangeMaximum = 1.0;
    juce::Colour arrowColour { 0xFFFFFFFF };
    juce::ImageComponent content;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoImageSlideSelector)
};
