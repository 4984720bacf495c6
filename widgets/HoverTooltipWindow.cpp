/*
 * Makes the tooltip window on the first mouse enter or move anywhere inside the owner and destroys
 * it once the pointer leaves the owner's bounds.
 */
#include "widgets/HoverTooltipWindow.h"

HoverTooltipWindow::HoverTooltipWindow (juce::Component& ownerToWatch, juce::LookAndFeel& lf)
    : owner (ownerToWatch), lookAndFeel (lf)
{
    // true: events over any child of the owner arrive here too.
    owner.addMouseListener (this, true);

    // A pointer that is already inside sends no enter event, so the window is made now.
    if (owner.isMouseOver (true))
        ensureWindow();
}

HoverTooltipWindow::~HoverTooltipWindow()
{
    owner.removeMouseListener (this);
    dropWindow();
}

void HoverTooltipWindow::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one widget for another, or for the owner itself, keeps the window.
    if (! owner.getLocalBounds().contains (e.getEventRelativeTo (&owner).getPosition()))
        dropWindow();
}

void HoverTooltipWindow::ensureWindow()
{
    if (window != nullptr)
        return;

    window = std::make_unique<juce::TooltipWindow> (nullptr);
    window->setLookAndFeel (&lookAndFeel);
}

void HoverTooltipWindow::dropWindow()
{
    if (window != nullptr)
        window->setLookAndFeel (nullptr);

    window.reset();
}
