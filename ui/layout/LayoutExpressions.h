#pragma once

#include <juce_graphics/juce_graphics.h>

/** The small expressions of layout geometry: an optional word, an optional sign and a
    number, so that an element can stand relative to the previous one ("last+60"), to an
    edge of the surface ("right-74", "bottom-25"), to its centre ("center-32"), or take a
    share of it ("50%"). Words are found by containment, ignoring case; when a word holds
    several keys, the later key of the list wins. Axis 0 is x and width, axis 1 y and
    height. */
namespace LayoutExpressions
{
    /** Keys "bottom" (surface y + height), "center" (half the surface width or height),
        "last" (the previous element's x or y), "right" (surface x + width). */
    int position (int axis, const juce::String& text, juce::Rectangle<int> surface, juce::Rectangle<int> last);

    /** Keys "height" (surface height), "last" (the previous width or height), "width"
        (surface width); "n%" is that share of the surface's width or height. A text
        without digits gives 0. */
    int size (int axis, const juce::String& text, juce::Rectangle<int> surface, juce::Rectangle<int> last);
}
