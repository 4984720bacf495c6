/*
 * Draws a vertical slider as a thumb image over a background image, with an optional drop shadow
 * under the thumb. thumbYForValue reads the value directly as a proportion to place the thumb's
 * top, so it relies on the 0..1 range that the constructor sets.
 */
#include "widgets/ImgVerticalSlider.h"
#include "widgets/ImageStrip.h"

ImgVerticalSlider::ImgVerticalSlider (bool conflictMode)
    : QvoLongPressSlider (juce::Slider::LinearVertical, conflictMode)
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0);
    setSliderSnapsToMousePosition (false);
}

ImgVerticalSlider::~ImgVerticalSlider() = default;

void ImgVerticalSlider::setThumbImage (const juce::Image& thumb)
{
    if (thumb.isValid())
    {
        thumbImage = thumb;
        // A 200 pixel slider with a 40 pixel thumb has a travel of 160. An invalid thumb leaves
        // both the image and the travel as they were.
        travel = getHeight() - thumb.getHeight();

        // The framework refuses a drag distance below 1.
        if (travel > 0)
            setMouseDragSensitivity (travel);
    }

    repaint();
}

void ImgVerticalSlider::setBackgroundImage (const juce::Image& background)
{
    if (background.isValid())
        backgroundImage = background;

    repaint();
}

void ImgVerticalSlider::setThumbShadow (const juce::DropShadow& shadow)
{
    hasShadow = true;
    thumbShadow = shadow;
    thumbShadow.colour = thumbShadow.colour.withAlpha ((juce::uint8) 0xff);
    shadowBaseY = shadow.offset.y;
}

int ImgVerticalSlider::thumbYForValue (double value) const
{
    // A value of 1 puts the thumb at y 0 and a value of 0 puts it at the travel. With a travel of
    // 160, a proportion of 0.25 gives 120.
    return (int) ((double) travel - (double) travel * ImageStrip::clampProportion (value));
}

void ImgVerticalSlider::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    if (! thumbImage.isValid())
        return;

    const auto y = thumbYForValue (getValue());

    // The framework's blur reads three pixels at a time: a thumb of 2 pixels or less in
    // either direction would be blurred outside its own bitmap, so it casts no shadow.
    if (hasShadow && thumbShadow.radius > 0 && thumbImage.getWidth() > 2 && thumbImage.getHeight() > 2)
    {
        auto shadow = thumbShadow;
        // The shadow is drawn at the image origin plus its offset, so the thumb's y is added to
        // keep the shadow under the thumb.
        shadow.offset.y = y + shadowBaseY;
        shadow.drawForImage (g, thumbImage);
    }

    g.drawImageAt (thumbImage, 0, y);
}

void ImgVerticalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

juce::String ImgVerticalSlider::getTextFromValue (double)
{
    return getTextValueSuffix();
}
