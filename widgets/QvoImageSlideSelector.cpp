/*
 * Shows one slide of a horizontal image strip inside a viewport and snaps the strip to whole
 * slides. Drags, edge-zone clicks and showSlide update currentIndex and targetScrollX and start
 * the timer; timerCallback then animates the content component to x = -slideWidth × currentIndex.
 * visibleAreaChanged rounds the scroll position to a slide index and restarts the snap delay, so a
 * snap runs only once scrolling has paused. userScroll decides whether an index change caused by
 * scrolling is reported through onSlideChanged.
 */
#include "widgets/QvoImageSlideSelector.h"

namespace
{
// Width in pixels of each edge hit zone, and also the length of the arrow drawn there.
constexpr int arrowZone = 20;
constexpr int snapDelayAfterScrollMs = 300;
constexpr int snapDelayAfterStepMs = 50;
constexpr int snapAnimationMs = 500;
}

QvoImageSlideSelector::QvoImageSlideSelector (juce::Image slideStrip, int numberOfSlides)
{
    // At least one slide, so the division below and the jlimit range in showSlide stay valid; a
    // strip 300 wide with 3 slides gives slides 100 wide.
    numSlides = std::max (1, numberOfSlides);
    content.setImagePlacement (juce::RectanglePlacement::centred);

    // Without a valid image nothing is set up and slideWidth stays 0, so every snap target is 0.
    if (slideStrip.isValid())
    {
        slideWidth = slideStrip.getWidth() / numSlides;
        slideHeight = slideStrip.getHeight();

        setSize (slideWidth, slideHeight);
        content.setImage (slideStrip);
        content.setSize (slideStrip.getWidth(), slideStrip.getHeight());
        setViewedComponent (&content, false);
        setScrollBarsShown (false, false, true, true);
        setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        // Listens to its children too, so drags and clicks on the content reach these mouse
        // handlers.
        addMouseListener (this, true);
    }
}

QvoImageSlideSelector::~QvoImageSlideSelector()
{
    // Timer and animations are stopped before the content is detached, so no snap runs during
    // teardown.
    stopTimer();
    animator.cancelAllAnimations (false);
    removeMouseListener (this);
    setViewedComponent (nullptr, false);
}

void QvoImageSlideSelector::setRange (double minimum, double maximum)
{
    rangeMinimum = minimum;
    rangeMaximum = maximum;
}

void QvoImageSlideSelector::setArrowColour (juce::Colour colour)
{
    setArrowColour (true, colour);
}

void QvoImageSlideSelector::setArrowColour (bool show, juce::Colour colour)
{
    showArrows = show;
    arrowColour = colour;
    repaint();
}

void QvoImageSlideSelector::showSlide (int index)
{
    index = juce::jlimit (0, numSlides - 1, index);

    if (index == currentIndex)
        return;

    currentIndex = index;
    userScroll = false;
    targetScrollX = index * slideWidth;
    startTimer (snapDelayAfterStepMs);
}

void QvoImageSlideSelector::mouseDown (const juce::MouseEvent&)
{
    // Leaves the strip where the running animation has taken it so far.
    animator.cancelAllAnimations (false);
}

void QvoImageSlideSelector::mouseDrag (const juce::MouseEvent&)
{
    userScroll = true;
}

void QvoImageSlideSelector::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
    {
        userScroll = true;
        startTimer (snapDelayAfterScrollMs);
        return;
    }

    const int x = e.getEventRelativeTo (this).x;
    const bool doubleClick = e.getNumberOfClicks() >= 2;

    // At the first slide a click in the left zone is no arrow click and falls through to the
    // slide-click branch; the same holds on the right at the last slide.
    if (x < arrowZone && currentIndex > 0)
    {
        userScroll = false;

        if (doubleClick)
        {
            currentIndex = 0;
            targetScrollX = 0;
            startTimer (snapDelayAfterStepMs);
            return;
        }

        --currentIndex;
    }
    else if (x > getWidth() - arrowZone && currentIndex < numSlides - 1)
    {
        userScroll = false;

        if (doubleClick)
        {
            currentIndex = numSlides - 1;
            targetScrollX = currentIndex * slideWidth;
            startTimer (snapDelayAfterStepMs);
            return;
        }

        ++currentIndex;
    }
    else
    {
        if (onSlideClicked)
        {
            onSlideClicked (currentIndex);
        }
        else
        {
            userScroll = true;
            startTimer (snapDelayAfterScrollMs);
        }

        return;
    }

    targetScrollX = currentIndex * slideWidth;
    startTimer (snapDelayAfterStepMs);

    if (onSlideChanged)
        onSlideChanged (currentIndex);
}

void QvoImageSlideSelector::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    // A strip without width has no slide to round to: it stays on the first one.
    const int index = slideWidth > 0 ? juce::roundToInt ((double) area.getX() / (double) slideWidth) : 0;

    if (index != currentIndex)
    {
        currentIndex = index;

        if (userScroll && onSlideChanged)
        {
            userScroll = false;
            onSlideChanged (index);
        }
    }

    // Each scroll change restarts the 300 ms delay; while drag-scrolling no timer starts here, and
    // mouseUp starts it once the drag ends.
    stopTimer();

    if (! isCurrentlyScrollingOnDrag())
        startTimer (snapDelayAfterScrollMs);
}

void QvoImageSlideSelector::timerCallback()
{
    stopTimer();

    // A snap that fires mid-animation is dropped, not retried.
    if (animator.isAnimating())
        return;

    targetScrollX = slideWidth * currentIndex;
    // Moving the content left by targetScrollX shows that slide; speed 2.0 at the start and 0.0 at
    // the end makes the motion slow to a stop.
    animator.animateComponent (&content, { -targetScrollX, 0, content.getWidth(), content.getHeight() },
                               1.0f, snapAnimationMs, false, 2.0, 0.0);
}

void QvoImageSlideSelector::paintOverChildren (juce::Graphics& g)
{
    if (! showArrows)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (arrowColour);

    // Each arrow is drawn only toward a slide that exists.
    if (currentIndex < numSlides - 1)
        g.drawArrow ({ w - (float) arrowZone, h / 2.0f, w, h / 2.0f }, 0.0f, h / 4.0f, (float) arrowZone);

    if (currentIndex > 0)
        g.drawArrow ({ (float) arrowZone, h / 2.0f, 0.0f, h / 2.0f }, 0.0f, h / 4.0f, (float) arrowZone);
}

void QvoImageSlideSelector::resized()
{
    // The viewport's own layout keeps the visible area in step with a new size.
    juce::Viewport::resized();
    content.setComponentID (getComponentID());
}
