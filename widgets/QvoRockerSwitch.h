#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** A two-position switch with a cap that slides over one half: on shows the cap over the
    right half (the on label visible on the left), off over the left half. A click
    animates the cap over five ticks of 33 ms; a state set by the owner jumps there. */
class QvoRockerSwitch : public juce::ToggleButton,
                        public juce::Timer
{
public:
    explicit QvoRockerSwitch (const juce::String& text);
    ~QvoRockerSwitch() override;

    void setColours (juce::Colour background, juce::Colour switchColour, juce::Colour text,
                     juce::Colour on, juce::Colour outline);

    /** 0 square, 1 rounded (corner 7), 2 oval (corner 15); other values change nothing. */
    void setStyle (int style);

    /** Use the component width instead of 80 pixels. */
    void setFullSize (bool fullSize);

    void setLabels (const juce::String& offLabel, const juce::String& onLabel);

    /** 1 selects the first drawing, any other value the second. */
    void setVersion (int version);

    /** The rectangle (0, 0, 80, height) with the corner size, for the drop shadow. */
    juce::Path getShadowPath() const;

    float getCornerSize() const noexcept        { return cornerSize; }
    float getAnimationPosition() const noexcept { return position; }
    float getTarget() const noexcept            { return target; }
    bool isAnimating() const noexcept           { return isTimerRunning(); }
    int getDrawingVersion() const noexcept      { return version; }

    /** Where the cap stands, 0 (left half) to 1 (right half). */
    float capPosition() const noexcept { return std::abs (position - target); }

    /** One animation tick (the timer runs it every 33 ms). */
    void animationTick();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void buttonStateChanged() override;

private:
    void timerCallback() override;

    juce::String offLabel { "OFF" }, onLabel { "ON" };
    juce::Colour backgroundColour { 0x00000000 }, outlineColour { 0x00000000 },
                 switchColour { 0xFFA0A0A0 }, textColour { 0xFF000000 }, onColour { 0xFFA0A0A0 };
    float cornerSize = 0.0f;
    bool fullSize = false;
    int version = 1;
    float position = 1.0f, step = 0.2222222f;
    float target = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoRockerSwitch)
};
