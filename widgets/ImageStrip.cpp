/*
 * Keeps no state; both drawing functions check hasFrame first, so a bad index or size draws
 * nothing.
 */
#include "widgets/ImageStrip.h"

#include <cmath>

namespace ImageStrip
{
    double clampProportion (double proportion)
    {
        return std::isfinite (proportion) ? juce::jlimit (0.0, 1.0, proportion) : 0.0;
    }

    int frameForProportion (double proportion, int numFrames)
    {
        // For 64 frames, 0.5 gives int (31.5) = 31 and 1.0 gives 63; a count of 0 or 1 always
        // gives frame 0.
        return (int) (clampProportion (proportion) * (double) (usableFrameCount (numFrames) - 1));
    }

    int usableFrameCount (int numFrames)
    {
        return juce::jmax (1, numFrames);
    }

    int frameHeight (const juce::Image& strip, int numFrames)
    {
        // Whole rows: a 1000-row strip of 64 frames has 15-row frames, and its bottom 40 rows are
        // never drawn.
        return strip.isValid() ? strip.getHeight() / usableFrameCount (numFrames) : 0;
    }

    int frameWidth (const juce::Image& strip)
    {
        return strip.isValid() ? strip.getWidth() : 0;
    }

    juce::Rectangle<int> frameBounds (int frameIndex, int w, int h)
    {
        return { 0, frameIndex * h, w, h };
    }

    bool hasFrame (const juce::Image& strip, int frameIndex, int w, int h)
    {
        if (! strip.isValid() || frameIndex < 0 || w <= 0 || h <= 0)
            return false;

        // The whole frame must fit, so a partial frame at the bottom counts as missing.
        return strip.getBounds().contains (frameBounds (frameIndex, w, h));
    }

    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frameIndex, int w, int h)
    {
        if (hasFrame (strip, frameIndex, w, h))
            g.drawImage (strip, 0, 0, w, h, 0, frameIndex * h, w, h);
    }

    void drawFrameScaled (juce::Graphics& g, const juce::Image& strip, int frameIndex,
                          int w, int h, juce::Rectangle<int> dest)
    {
        if (hasFrame (strip, frameIndex, w, h) && ! dest.isEmpty())
            g.drawImage (strip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                         0, frameIndex * h, w, h);
    }
}
