/*
 * Shades 8-bit channels: darkening scales each channel toward 0, lightening scales its distance
 * from 255, and contrast overlays black or white chosen by weighted brightness.
 */
#include "widgets/ColourShading.h"

#include <cmath>

namespace ColourShading
{
    namespace
    {
        constexpr float shadeFactor = 0.71428573f;

        juce::uint8 darkChannel (juce::uint8 c, float factor)
        {
            // Truncated, not rounded: 200 x 0.71428573 = 142.86 gives 142; the clamp keeps any
            // factor's result within 0..255.
            return (juce::uint8) juce::jlimit (0, 255, (int) ((float) c * factor));
        }

        juce::uint8 lightChannel (juce::uint8 c, float factor)
        {
            // The distance to white shrinks: c = 100 gives 255 - 155 x 0.71428573 = 144.29, so
            // 144.
            return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (float) (255 - c) * factor));
        }
    }

    juce::Colour darkenedBy (juce::Colour c, float factor)
    {
        return juce::Colour (darkChannel (c.getRed(), factor),
                             darkChannel (c.getGreen(), factor),
                             darkChannel (c.getBlue(), factor),
                             c.getAlpha());
    }

    juce::Colour lightenedBy (juce::Colour c, float factor)
    {
        return juce::Colour (lightChannel (c.getRed(), factor),
                             lightChannel (c.getGreen(), factor),
                             lightChannel (c.getBlue(), factor),
                             c.getAlpha());
    }

    juce::Colour darkened (juce::Colour c)  { return darkenedBy (c, shadeFactor); }
    juce::Colour lightened (juce::Colour c) { return lightenedBy (c, shadeFactor); }

    float perceivedBrightness (juce::Colour c)
    {
        const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    }

    juce::Colour contrastingBlackOrWhite (juce::Colour c)
    {
        // A brightness of exactly 0.5 counts as bright and gets black.
        return perceivedBrightness (c) >= 0.5f ? juce::Colours::black : juce::Colours::white;
    }

    juce::Colour contrasting (juce::Colour c, float amount)
    {
        // amount is the overlay's alpha: 0 leaves c unchanged, 1 gives plain black or white.
        return c.overlaidWith (contrastingBlackOrWhite (c).withAlpha (amount));
    }
}
