#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's window sizes: the 1024 x 768 surface times the factor of a step. */
namespace WindowSizes
{
    constexpr int baseWidth = 1024;
    constexpr int baseHeight = 768;
    constexpr int firstStep = 1;
    constexpr int lastStep = 5;
    /** The step of a fresh installation. */
    constexpr int defaultStep = 3;

    /** The factor of a step 1..5 (0.7, 0.85, 1, 1.15, 1.3); 0 for any other step. */
    double factorOf (int step) noexcept;

    /** The editor's size at a step, truncated to whole pixels; empty for a step
        outside 1..5. */
    juce::Rectangle<int> sizeOf (int step) noexcept;

    /** The step stored as text ("WindowSize"): its integer value, or 0 when the text
        holds no number. */
    int stepFromSetting (const juce::String& text);

    /** The uniform scale that fits the surface into an editor of this size. */
    float fitScale (int editorWidth, int editorHeight) noexcept;
}
