/*
 * Maps a window-size step 1..5 to a factor of the 1024 x 768 surface and to a pixel size, reads a
 * stored step from its text, and gives the uniform scale that fits the surface into an editor.
 */
#include "ui/editor/WindowSizes.h"

#include <array>

namespace
{
constexpr std::array<double, 5> factors { 0.7, 0.85, 1.0, 1.15, 1.3 };
}

double WindowSizes::factorOf (int step) noexcept
{
    if (step < firstStep || step > lastStep)
        return 0.0;
    return factors[(size_t) (step - firstStep)];
}

juce::Rectangle<int> WindowSizes::sizeOf (int step) noexcept
{
    const double factor = factorOf (step);
    // factorOf gives 0 only outside 1..5, so this is the sole empty case. Example: step 2 gives
    // 870 x 652, from 870.4 and 652.8 truncated.
    if (factor <= 0.0)
        return {};
    return { (int) (baseWidth * factor), (int) (baseHeight * factor) };
}

int WindowSizes::stepFromSetting (const juce::String& text)
{
    // A text without digits, or a number too large for an int, is not a step.
    const auto trimmed = text.trim();
    if (! trimmed.containsAnyOf ("0123456789") || trimmed.length() > 9)
        return 0;
    return trimmed.getIntValue();
}

float WindowSizes::fitScale (int editorWidth, int editorHeight) noexcept
{
    // The smaller ratio wins so the whole surface stays visible: 1280 x 768 gives min(1.25, 1.0) =
    // 1.0.
    return juce::jmin ((float) editorWidth / (float) baseWidth, (float) editorHeight / (float) baseHeight);
}
