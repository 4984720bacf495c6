/*
 * Gives the label a pointing-hand cursor and passes each mouse release to onClick, or drops it
 * when onClick is empty.
 */
#include "widgets/ClickableLabel.h"

ClickableLabel::ClickableLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ClickableLabel::~ClickableLabel() = default;

void ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e);
}
