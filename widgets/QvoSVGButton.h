#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A button whose shape is the outline of an SVG document, filled in its off or on
    colour. A momentary one flashes to the on colour when pressed and fades back over the
    fade-out time. */
class QvoSVGButton : public juce::ToggleButton,
                     public juce::Timer
{
public:
    QvoSVGButton (bool latching, float fadeOutMs);
    ~QvoSVGButton() override;

    /** Called at the press of a momentary button, before the framework's handling. */
    std::function<void (const juce::MouseEvent&)> onMouseDown;

    void setTexts (const juce::String& offText, const juce::String& onText);
    void setColours (juce::Colour offColour, juce::Colour onColour);

    /** Parses the document; when it gives a drawable, its outline, scaled to fit the
        current bounds and centred, becomes the button's shape. Otherwise the previous
        shape stays. Call after the component has its final size. */
    void setSVG (const juce::String& svgText, float opacity);

    /** A copy of the outline, for the drop shadow. */
    juce::Path getShadowPath() const;

    float getFadeLevel() const noexcept { return fadeLevel; }
    float getFadeStep() const noexcept  { return fadeStep; }
    bool isFading() const noexcept      { return isTimerRunning(); }

    /** The fill colour in the current state. */
    juce::Colour currentFillColour() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One fade tick (the timer runs it every 40 ms). */
    void fadeTick();

private:
    void timerCallback() override;

    bool latching;
    std::unique_ptr<juce::Drawable> drawable;
    float opacity = 1.0f;
    juce::String onText, offText;
    juce::Colour onColour { 0xFFF0F0F0 }, offColour { 0xFF404040 };
    juce::Path outline;
    float fadeLevel = 0.0f, fadeStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoSVGButton)
};
