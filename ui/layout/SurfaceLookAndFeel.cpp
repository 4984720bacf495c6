/*
 * Sets the surface's colours once, at construction: seven colour IDs of scroll bars, text buttons,
 * choice boxes, popup menus and tooltips take the class's constants.
 */
#include "ui/layout/SurfaceLookAndFeel.h"

SurfaceLookAndFeel::SurfaceLookAndFeel()
{
    // Every colour ID not set here keeps the value the base look-and-feel gives it.
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (scrollBarThumb));
    setColour (juce::TextButton::buttonColourId, juce::Colour (textButton));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (comboBoxBackground));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (popupMenuBackground));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (tooltipOutline));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (tooltipBackground));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (tooltipText));
}

SurfaceLookAndFeel::~SurfaceLookAndFeel() = default;
