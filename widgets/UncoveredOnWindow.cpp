#include "widgets/UncoveredOnWindow.h"

#include <cmath>

namespace
{
    bool drawnAsItIs (const juce::Component& c)
    {
        return c.isVisible() && ! c.isTransformed() && c.getAlpha() >= 1.0f && c.getCachedComponentImage() == nullptr;
    }
}

std::optional<juce::Point<int>> UncoveredOnWindow::topLeft (const juce::Component& component)
{
    // Not isShowing(): it asks the window system whether the window is minimised, a
    // round trip to the display that would wake this thread twice for every frame. A
    // minimised window takes no drawing, and is painted whole when it shows again.
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    const auto& top = peer->getComponent();
    if (std::abs (peer->getPlatformScaleFactor() - 1.0) > 1.0e-6
        || std::abs (top.getDesktopScaleFactor() - 1.0f) > 1.0e-6f
        || ! drawnAsItIs (top)
        || peer->getBounds().getWidth() != top.getWidth() || peer->getBounds().getHeight() != top.getHeight())
        return {};

    // Up from the component to the window's: the area it covers, in each parent's
    // coordinates in turn, must lie inside that parent and under none of the children
    // painted after it.
    auto area = component.getLocalBounds();

    for (const auto* c = &component; c != &top; c = c->getParentComponent())
    {
        const auto* parent = c->getParentComponent();
        if (parent == nullptr || ! drawnAsItIs (*c))
            return {};

        area += c->getPosition();
        if (! parent->getLocalBounds().contains (area))
            return {};

        for (int i = parent->getIndexOfChildComponent (c) + 1; i < parent->getNumChildComponents(); ++i)
        {
            const auto* later = parent->getChildComponent (i);
            if (later->isVisible() && later->getBoundsInParent().intersects (area))
                return {};
        }
    }

    return area.getPosition();
}
