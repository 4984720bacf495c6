#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The parts of the two edit pages that stay usable while their cover mask is shown:
    on the organ page the page's title row, the engine switch and the page buttons; on
    the effects page everything that the legacy amplifier and rotary do not replace.
    Rectangles in surface units (x, y, width, height). */
namespace CoverMaskHoles
{
    extern const std::array<juce::Rectangle<int>, 3> organPage;
    extern const std::array<juce::Rectangle<int>, 7> effectsPage;
}
