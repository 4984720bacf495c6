#pragma once

#include <juce_graphics/juce_graphics.h>

/** Arithmetic of an image strip: N equal frames stacked vertically, frame 0 at the top,
    frame height = image height / N in whole numbers (a remainder of rows at the bottom is
    never shown). A frame count below 1 counts as 1, and an invalid image has no frames, so
    nothing here ever divides by zero. */
namespace ImageStrip
{
    /** The frame count actually used: at least 1. */
    int usableFrameCount (int numFrames);

    /** The frame that shows a proportion of the travel: int (p x (N - 1)) with p clamped to
        0..1 before the conversion (a huge value shows the last frame, never an overflowed
        integer); a non-finite proportion shows frame 0. */
    int frameForProportion (double proportion, int numFrames);

    /** Clamps a proportion to 0..1; non-finite gives 0. */
    double clampProportion (double proportion);

    /** Height of one frame; 0 for an invalid image. */
    int frameHeight (const juce::Image& strip, int numFrames);

    /** Width of one frame (the image width); 0 for an invalid image. */
    int frameWidth (const juce::Image& strip);

    /** Frame k's source rectangle (0, k x frame height, frame width, frame height). */
    juce::Rectangle<int> frameBounds (int frameIndex, int frameWidth, int frameHeight);

    /** Draws frame k unscaled at (0, 0). A frame outside the strip, or an invalid image,
        draws nothing. */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frameIndex,
                    int frameWidth, int frameHeight);

    /** Draws frame k scaled into dest; nothing for a frame outside the strip. */
    void drawFrameScaled (juce::Graphics& g, const juce::Image& strip, int frameIndex,
                          int frameWidth, int frameHeight, juce::Rectangle<int> dest);

    /** True when frame k lies wholly inside the strip. */
    bool hasFrame (const juce::Image& strip, int frameIndex, int frameWidth, int frameHeight);
}
