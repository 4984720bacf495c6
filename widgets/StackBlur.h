#pragma once

#include <juce_graphics/juce_graphics.h>

/** Blurs an image in place with the Stack Blur running-sum approximation of a Gaussian.

    The radius is clamped to 2..254 (negative radii count as large); ARGB images blur all
    four channels as stored (premultiplied), RGB images three and single-channel images
    one. Images without pixels and other formats are left alone.
*/
void applyStackBlur (juce::Image& image, int radius);
