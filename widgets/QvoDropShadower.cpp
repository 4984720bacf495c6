/*
 * Builds the shadow once from the target's bounds and an optional path, and paints it through the
 * framework's DropShadow.
 */
#include "widgets/QvoDropShadower.h"

QvoDropShadower::QvoDropShadower (juce::Component& targetComponent, juce::Colour shadowColour, int shadowRadius,
                                  juce::Point<int> offset, juce::Path givenShape)
    : target (&targetComponent), colour (shadowColour), radius (shadowRadius),
      offsetX (offset.x), offsetY (offset.y)
{
    const auto tb = targetComponent.getBounds();
    const auto r = radius;

    // Grown by the radius on each side; a result below 1, as from a negative radius, becomes 0.
    auto sizeFor = [r] (int s) { const auto grown = s + 2 * r; return grown < 1 ? 0 : grown; };

    setBounds (tb.getX() + offsetX - r, tb.getY() + offsetY - r, sizeFor (tb.getWidth()), sizeFor (tb.getHeight()));
    setVisible (true);
    setInterceptsMouseClicks (false, false);

    if (auto* parent = targetComponent.getParentComponent())
        parent->addAndMakeVisible (this);

    // The target's origin lies at (r − offset) in this component; DropShadow shifts the shape by
    // the offset again. With r 8 and offset (4, 4), dx is 4 and the shadow lands at 8.
    const auto dx = (float) (r - offsetX), dy = (float) (r - offsetY);

    if (givenShape.isEmpty())
    {
        shape.addRectangle (dx, dy, (float) tb.getWidth(), (float) tb.getHeight());
    }
    else
    {
        shape = std::move (givenShape);
        shape.applyTransform (juce::AffineTransform::translation (dx, dy));
    }

    // Raised above this sibling, so the shadow paints behind the target.
    targetComponent.toFront (false);
}

QvoDropShadower::~QvoDropShadower() = default;

void QvoDropShadower::paint (juce::Graphics& g)
{
    // The target is not ours: once it is gone there is nothing to shade.
    if (target == nullptr || ! target->isVisible())
        return;

    juce::DropShadow (colour, radius, { offsetX, offsetY }).drawForPath (g, shape);
}
