#pragma once

#include "widgets/QvoLongPressSlider.h"

/** A fader drawn from a thumb image over a background image. Once the thumb is set the
    drag distance for the full range equals the thumb's travel, so the thumb follows the
    mouse one to one. */
class ImgVerticalSlider : public QvoLongPressSlider
{
public:
    explicit ImgVerticalSlider (bool dragConflict);
    ~ImgVerticalSlider() override;

    /** Keeps a valid image; travel = component height - thumb height. Call after the
        component has its final size. */
    void setThumbImage (const juce::Image& thumb);

    /** Keeps a valid image, drawn unscaled at (0, 0). */
    void setBackgroundImage (const juce::Image& background);

    /** Draws the thumb's shadow; the colour is made opaque and the shadow's y offset is
        kept as the base that the thumb position is added to. */
    void setThumbShadow (const juce::DropShadow& shadow);

    int getTravel() const noexcept { return travel; }

    /** Top of the thumb for a value: int (travel - travel x value). */
    int thumbYForValue (double value) const;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTextFromValue (double value) override;

private:
    juce::Image thumbImage, backgroundImage;
    int travel = 0;
    juce::DropShadow thumbShadow { juce::Colour (0x90000000), 4, { 0, 0 } };
    bool hasShadow = false;
    int shadowBaseY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgVerticalSlider)
};
