#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Helpers shared by the painters of the artwork generator. Every strip is N frames of
    equal height stacked vertically (the image slide strip runs horizontally), so its
    height is an exact multiple of its frame count. */
namespace Artwork
{
    using FramePainter = std::function<void (juce::Graphics&, int frame)>;
    using Painter = std::function<void (juce::Graphics&)>;

    /** A vertical strip of numFrames frames of w x h; each frame is painted with its own
        origin at the frame's top-left corner and clipped to the frame. */
    juce::Image verticalStrip (int w, int h, int numFrames, const FramePainter& paint);

    /** A horizontal strip (the amplifier slides). */
    juce::Image horizontalStrip (int w, int h, int numFrames, const FramePainter& paint);

    juce::Image single (int w, int h, const Painter& paint);

    /** Writes name into the output folder as PNG and reports it. */
    void save (const juce::Image& image, const juce::File& folder, const juce::String& name);

    juce::Font font (float height, bool bold = true);

    /** The narrow cut of the same family, bold: for words on tablets and buttons. The
        smallest window draws everything at 0.7, so no text here is under 13 pixels. */
    juce::Font condensed (float height);
    constexpr float smallestText = 13.0f;

    /** Dark warm wood: a base colour with soft grain streaks running along the board. */
    void fillWood (juce::Graphics&, juce::Rectangle<float> area, juce::Colour base, int seed);

    /** A chrome gradient between two points. */
    juce::ColourGradient chrome (juce::Point<float> from, juce::Point<float> to);

    /** Text with a one-pixel dark shadow below it. */
    void embossedText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour, juce::Justification justification = juce::Justification::centred);

    // The families of images.
    void drawPanels (const juce::File& folder);
    void drawDrawbars (const juce::File& folder);
    void drawKnobs (const juce::File& folder);
    void drawButtons (const juce::File& folder);
    void drawIcons (const juce::File& folder);

    /** Geometry shared with the drawbar background: the drawbar sizes of the layouts. */
    constexpr int smallDrawbarWidth = 23, smallDrawbarHeight = 130;
    constexpr int largeDrawbarWidth = 34, largeDrawbarHeight = 195;
    constexpr int drawbarFrames = 9;

    /** Sizes the main layout places these strips at. */
    constexpr int tabWidth = 58, tabHeight = 96;
    constexpr int presetKeyWidth = 27, presetKeyHeight = 56;
    constexpr int swellWidth = 44, swellHeight = 288;
}
