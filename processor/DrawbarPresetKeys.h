#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** How the drawbar presets 1..9 of each manual are kept among the global settings: one
    key per preset, "UP1".."UP9" for the upper manual and "LO1".."LO9" for the lower,
    whose value is the nine drawbar values, 16' first, joined by "," without spaces
    ("1,1,0.75,0,0,0,0,0,0"). */
namespace DrawbarPresetKeys
{
    constexpr int numManuals = 2;
    constexpr int numSlots = 9;
    constexpr int numDrawbars = 9;

    using Drawbars = std::array<float, numDrawbars>;

    /** The key of preset `slot` (1..9) of `manual` (0 upper, 1 lower). */
    juce::String key (int manual, int slot);

    /** The stored text of one preset: each value in general notation with at most six
        significant digits and a decimal point whatever the locale. */
    juce::String encode (const Drawbars& drawbars);

    /** The drawbars of a stored text, or nothing when it is empty or does not split into
        exactly nine parts (a part that is no number reads as 0). */
    std::optional<Drawbars> decode (const juce::String& text);
}
