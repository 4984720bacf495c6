#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat button with a text or an icon, filled in the component's
    TextButton::buttonColourId colour (lighter while a toggle button is on). With drag
    cancel on, a press dragged further than 5 pixels does not click. */
class QvoSquareButton2 : public juce::ToggleButton
{
public:
    /** mode 1: momentary (pointing-hand cursor); 0: toggle. */
    QvoSquareButton2 (const juce::String& text, int mode, bool dragCancel);
    ~QvoSquareButton2() override;

    /** Off text; on text, or the off text when the on text is empty. Repaints. */
    void setTexts (const juce::String& offText, const juce::String& onText);

    /** Icon drawn in place of the text (an invalid image removes it); with a positive
        width and height it is drawn at that size, centred. Repaints. */
    void setButtonImage (const juce::Image& icon, float opacity, int width, int height);

    /** Ellipse instead of rounded rectangle. */
    void setRound (bool round);

    /** The outline for the drop shadow. */
    juce::Path getShadowPath() const;

    /** The fill colour in the current state. */
    juce::Colour currentFillColour() const;

    /** The text shown in the current state. */
    const juce::String& currentText() const;

    bool isArmed() const noexcept   { return armed; }
    int getMode() const noexcept    { return mode; }
    bool hasIcon() const noexcept   { return iconImage.isValid(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int dragTolerance = 5;
    int mode;
    juce::Image iconImage;
    int iconWidth = 0, iconHeight = 0;
    float iconOpacity = 1.0f;
    juce::String onText, offText;
    bool round = false;
    bool armed = false;
    bool dragCancel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoSquareButton2)
};
