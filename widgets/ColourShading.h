#pragma once

#include <juce_graphics/juce_graphics.h>

/** The toolkit's colour shading rules. The factors are the ones the widgets have always
    used, kept in single precision so that the channel values truncate the same way. */
namespace ColourShading
{
    /** Red, green and blue each multiplied by 0.71428573 and truncated; alpha kept. */
    juce::Colour darkened (juce::Colour c);

    /** Red, green and blue each become int (255 - (255 - c) x 0.71428573); alpha kept. */
    juce::Colour lightened (juce::Colour c);

    /** The same lightening with any factor (the LED's highlight uses 0.5714286). */
    juce::Colour lightenedBy (juce::Colour c, float factor);

    /** Red, green and blue each multiplied by factor and truncated; alpha kept. */
    juce::Colour darkenedBy (juce::Colour c, float factor);

    /** Perceived brightness sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2), channels 0..1. */
    float perceivedBrightness (juce::Colour c);

    /** Black for a colour whose perceived brightness is at least 0.5, white otherwise. */
    juce::Colour contrastingBlackOrWhite (juce::Colour c);

    /** The colour overlaid with black or white (whichever contrasts with it) at opacity
        amount. */
    juce::Colour contrasting (juce::Colour c, float amount);
}
