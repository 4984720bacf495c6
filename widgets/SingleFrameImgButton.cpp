/*
 * Shows one image stretched over the component and reports a press-and-release without a drag as a
 * click.
 */
#include "widgets/SingleFrameImgButton.h"

#include <cmath>

SingleFrameImgButton::SingleFrameImgButton (const juce::Image& img, float opacity)
    : image (img)
{
    // A non-finite opacity falls back to fully opaque, and any other value is clamped to 0..1.
    setAlpha (std::isfinite (opacity) ? juce::jlimit (0.0f, 1.0f, opacity) : 1.0f);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SingleFrameImgButton::~SingleFrameImgButton() = default;

void SingleFrameImgButton::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat());
}

void SingleFrameImgButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick (e);
}
