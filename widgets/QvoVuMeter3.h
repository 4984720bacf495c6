#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A continuous bar meter over coloured zones (green, yellow from the yellow level, red
    from the red level), in one of four orientations, with optional zone gradients, an
    outline and a peak marker. Range, levels, orientation, colours and the gradient flag
    are read only when the zone picture is rebuilt in resized(), so set them before giving
    the meter its bounds. None of the setters repaints. */
class QvoVuMeter3 : public juce::Component
{
public:
    /** The refresh rate is fixed at 30 per second; the argument is not used. */
    explicit QvoVuMeter3 (int refreshRate = 30);
    ~QvoVuMeter3() override;

    void setRange (float dbMinimum, float dbMaximum);
    void setRedLevel (float db);
    void setYellowLevel (float db);
    void setLinearScale (bool linear);

    /** 0 bottom-up, 1 left-to-right, 2 top-down, 3 right-to-left; others draw no bar. */
    void setOrientation (int orientation);
    void setHoldPeak (bool holdPeak);
    void setHoldTime (int seconds);
    void setColours (juce::Colour red, juce::Colour yellow, juce::Colour green, juce::Colour background);
    void setDrawGradients (bool gradients);
    void setDrawOutline (bool outline);

    /** The level 0..1 shown at the next paint (clamped; not a number gives 0). The
        display refresh sets it 30 times a second: a held peak counts its hold time down
        by these calls, whether or not the meter is painted. */
    void setLevel (float level);
    float getLevel() const noexcept { return level; }

    /** False while the last paint already showed this level, to what the eye can see,
        and the held peak marker where it is: the display refresh repaints only when this
        is true (a marker that rises or goes at the end of its hold time). */
    bool needsRepaint() const noexcept;

    /** A meter value turned into a level by this meter's scale and range. */
    float levelForValue (float value) const;

    bool isLinearScale() const noexcept { return linearScale; }
    int getHoldCount() const noexcept   { return holdCount; }
    float getPeakPosition() const noexcept { return peakPosition; }
    juce::Colour getPeakColour() const noexcept { return peakColour; }
    const juce::Image& getZonePicture() const noexcept { return zonePicture; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void fillZone (juce::Graphics&, juce::Rectangle<float> zone, juce::Colour colour,
                   juce::Colour towards, juce::Point<float> from, juce::Point<float> to) const;

    float markerThickness = 2.0f;
    juce::Image zonePicture;
    int orientation = 0;
    float level = 0.0f;
    float paintedLevel = -1.0f;
    // The held peak at the last paint.
    float paintedPeak = 0.0f;
    const int refreshRate = 30;
    bool linearScale = false, drawGradients = true, drawOutline = true, holdPeak = false;
    float peakLevel = 0.0f, peakPosition = 0.0f;
    int holdCounter = 0, holdCount = 90;
    float dbMinimum = -64.0f, dbMaximum = 6.0f, redLevel = 0.0f, yellowLevel = -12.0f;
    juce::Colour backgroundColour { 0xFF555555 }, redColour { 0xFFFF0000 },
                 yellowColour { 0xFFFFFF00 }, greenColour { 0xFF008000 };
    juce::Colour peakColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoVuMeter3)
};
