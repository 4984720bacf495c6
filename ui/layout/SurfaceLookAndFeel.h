#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control surface's own look-and-feel: dark choice boxes and menus, black text
    buttons, a light scroll-bar thumb and yellow tooltips. The surface, its framework
    sliders and choice boxes and its tooltip window use it. */
class SurfaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SurfaceLookAndFeel();
    ~SurfaceLookAndFeel() override;

    static constexpr juce::uint32 scrollBarThumb = 0xFFA0A0A8;
    static constexpr juce::uint32 textButton = 0xFF000000;
    static constexpr juce::uint32 comboBoxBackground = 0xFA101010;
    static constexpr juce::uint32 popupMenuBackground = 0xFA101010;
    static constexpr juce::uint32 tooltipOutline = 0xFF2D0F02;
    static constexpr juce::uint32 tooltipBackground = 0xFFE2DD20;
    static constexpr juce::uint32 tooltipText = 0xFF101010;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SurfaceLookAndFeel)
};
