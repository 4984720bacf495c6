/*
 * Checks the component chain's visibility every time and asks whether the window is minimised on a
 * countdown, or at every check while it is minimised.
 */
#include "ui/editor/ShownWindowCheck.h"

bool ShownWindowCheck::isShowing (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    if (minimised || --checksUntilAsk <= 0)
    {
        minimised = askMinimised (*peer);
        checksUntilAsk = asksEvery;
    }

    return ! minimised;
}
