/*
 * Fixed rectangles that the two edit pages' cover masks leave open, in surface units.
 */
#include "ui/editor/CoverMaskHoles.h"

namespace CoverMaskHoles
{
// Both tables begin with a full-width top band, 48 high here and 162 for effects.
const std::array<juce::Rectangle<int>, 3> organPage {{
    { 0, 0, 1024, 48 },
    { 764, 618, 234, 124 },
    { 12, 636, 240, 68 },
}};

const std::array<juce::Rectangle<int>, 7> effectsPage {{
    { 0, 0, 1024, 162 },
    { 12, 210, 122, 92 },
    { 816, 194, 194, 300 },
    { 12, 302, 210, 104 },
    { 318, 302, 210, 104 },
    { 222, 406, 96, 96 },
    { 0, 512, 1024, 256 },
}};
}
