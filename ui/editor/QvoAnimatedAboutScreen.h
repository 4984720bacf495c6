#pragma once

#include "ui/editor/AboutAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The about screen: the surface behind it goes out of focus while a card with the
    product's name, edition, web address, version and build date zooms in, grows, settles
    and flies off; then the screen fades out. A click anywhere dismisses it at once.

    The owner gives it the surface's picture (setBackground), places it over the surface
    and calls advanceAnimation once per display refresh while it is visible. Message
    thread only. */
class QvoAnimatedAboutScreen : public juce::Component
{
public:
    QvoAnimatedAboutScreen (const juce::String& webAddress, const juce::String& extraText);
    ~QvoAnimatedAboutScreen() override;

    /** The card's text, line by line (the build date as "13 Dec 2026"). */
    static juce::String cardText (const juce::String& webAddress, const juce::String& extraText);
    /** A compiler date ("Dec  3 2026") as "3 Dec 2026". */
    static juce::String buildDateText (const char* compilerDate);

    void setBackground (const juce::Image& picture);

    /** Shows the next frame; after the last one it fades the screen out. */
    void advanceAnimation();

    int getFrameCounter() const noexcept { return frameCounter; }
    int getNumFrames() const noexcept    { return (int) frames.size(); }
    juce::Component& getCard() noexcept  { return card; }
    const juce::Image& getBackground() const noexcept { return background; }

    static constexpr int cardWidth = 512, cardHeight = 256;
    static constexpr int fadeOutMs = 250;
    /** The background is blurred once more at each of the first frames. */
    static constexpr int blurFrames = 20;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void buildCard (const juce::String& text);
    void dismiss();

    juce::ImageComponent card;
    juce::Image background;
    std::vector<AboutAnimation::Frame> frames;
    juce::Point<float> rotationCentre;
    int frameCounter = 0;
    int blurredAtFrame = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoAnimatedAboutScreen)
};
