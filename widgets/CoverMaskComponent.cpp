/*
 * setActive(true) paints the target into an RGB picture, blurs it and fades the mask in; paint
 * draws that picture outside the holes, and hitTest swallows each click outside them.
 */
#include "widgets/CoverMaskComponent.h"
#include "widgets/StackBlur.h"

namespace
{
constexpr int fadeMs = 150;
constexpr int blurRadius = 4;
}

CoverMaskComponent::CoverMaskComponent (juce::Component& targetToCover)
    : target (&targetToCover)
{
    // The hit test decides where clicks stop, not the framework's flags.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

CoverMaskComponent::~CoverMaskComponent() = default;

void CoverMaskComponent::setActive (bool active, bool force)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (active)
    {
        // An already visible mask keeps its old picture unless force asks for a fresh one.
        if (isVisible() && ! force)
            return;

        // A deleted or zero-sized target leaves no picture: the mask then paints nothing yet still
        // swallows clicks.
        if (auto* t = target.getComponent(); t != nullptr && t->getWidth() > 0 && t->getHeight() > 0)
        {
            juce::Image picture (juce::Image::RGB, t->getWidth(), t->getHeight(), true);

            {
                juce::Graphics g (picture);
                g.setOrigin (-2, 0);
                t->paintEntireComponent (g, true);
            }

            applyStackBlur (picture, blurRadius);
            snapshot = picture;
        }
        else
        {
            snapshot = {};
        }

        animator.fadeIn (this, fadeMs);
        return;
    }

    // A mask that is not on screen is hidden without a fade.
    if (isShowing())
        animator.fadeOut (this, fadeMs);

    setVisible (false);
}

bool CoverMaskComponent::hitTest (int x, int y)
{
    // Half-open test: a hole's left and top edges let clicks through, its right and bottom edges
    // do not.
    for (const auto& hole : holes)
        if (x >= hole.getX() && y >= hole.getY() && x < hole.getRight() && y < hole.getBottom())
            return false;

    return true;
}

void CoverMaskComponent::paint (juce::Graphics& g)
{
    for (const auto& hole : holes)
        g.excludeClipRegion (hole);

    if (! g.isClipEmpty() && snapshot.isValid())
        g.drawImageAt (snapshot, 0, 0);
}
