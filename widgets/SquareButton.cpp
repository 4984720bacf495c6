/*
 * A flat rounded button that runs its own click logic in mouseUp. A release with no drag toggles
 * onState in mode 0 and then calls onClick. paintButton uses onState to choose the background, the
 * text and the text colour.
 */
#include "widgets/SquareButton.h"

SquareButton::SquareButton (const juce::String& buttonText, int buttonMode)
    : juce::Button (buttonText), mode (buttonMode), onText (buttonText), offText (buttonText)
{
    if (mode == 1)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SquareButton::~SquareButton() = default;

void SquareButton::setIcon (const juce::Image& newIcon)
{
    icon = newIcon;
    repaint();
}

void SquareButton::setTexts (const juce::String& off, const juce::String& on)
{
    offText = off;
    onText = on;
    repaint();
}

juce::Colour SquareButton::currentTextColour() const
{
    if (! isEnabled())
        return juce::Colour (0xFF808080);

    return onState != 0 ? juce::Colour (0xFF000000) : juce::Colours::white;
}

void SquareButton::mouseUp (const juce::MouseEvent& e)
{
    // The framework button's release is still told, so that its pressed look ends.
    juce::Button::setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);

    // Disabled buttons and dragged releases still get the state reset above, but they neither
    // toggle nor call onClick.
    if (! isEnabled() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (mode == 0)
        onState = onState != 0 ? 0 : 1;

    // onClick may delete this button. The safe pointer then becomes null and the repaint is
    // skipped.
    juce::Component::SafePointer<SquareButton> safeThis (this);

    if (onClick)
        onClick();

    if (safeThis != nullptr)
        repaint();
}

void SquareButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (onState != 0 ? juce::Colour (0xFFFFFAFA) : juce::Colour (0xFF404244));
    g.fillRoundedRectangle (bounds, 2.0f);

    if (icon.isValid())
    {
        // The icon is a square the size of the shorter side, drawn at the top-left, under the
        // text.
        const auto m = (float) juce::jmin (getWidth(), getHeight());
        g.drawImage (icon, { 0.0f, 0.0f, m, m });
    }

    g.setFont (juce::jmin (0.6f * (float) getHeight(), 14.0f));
    g.setColour (currentTextColour());
    g.drawFittedText (currentText(), getLocalBounds(), juce::Justification::centred, 1);
}
