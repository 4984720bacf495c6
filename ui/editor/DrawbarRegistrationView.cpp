#include "ui/editor/DrawbarRegistrationView.h"

DrawbarRegistrationView::DrawbarRegistrationView()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DrawbarRegistrationView::~DrawbarRegistrationView()
{
    onClick = nullptr;
}

void DrawbarRegistrationView::mouseUp (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e);
}

void DrawbarRegistrationView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::fromRGBA (0xA0, 0xA0, 0xA0, 0x80));

    // Whole-pixel bar pitch, so that the nine bars keep equal gaps at every icon width.
    const float pitch = (float) (getWidth() / 9);
    const float height = (float) getHeight();
    for (size_t i = 0; i < values.size(); ++i)
        g.fillRect (juce::Rectangle<float> ((float) i * pitch, 0.0f, pitch - 1.0f, height * values[i]));
}
