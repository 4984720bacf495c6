#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A segmented bar meter: green, yellow and red segments from the bottom (or from the top
    when reversed), the next segment lit in part, and an optional peak marker that holds
    for a number of refreshes. The owner converts its value (levelForValue) and writes the
    level; none of the setters repaints. */
class QvoVuMeter2 : public juce::Component
{
public:
    /** The refresh rate is fixed at 30 per second; the argument is not used. */
    explicit QvoVuMeter2 (int refreshRate = 30);
    ~QvoVuMeter2() override;

    void setSegments (int green, int yellow, int red);
    void setBackgroundColour (juce::Colour colour);
    void setLinearScale (bool linear);
    void setRange (float dbMinimum, float dbMaximum);
    void setReversed (bool reversed);
    void setHoldPeak (bool holdPeak);

    /** Hold count = min (seconds, 10) x 30 for one second or more, 30 otherwise. */
    void setHoldTime (int seconds);
    void setRoundedStyle (bool rounded);

    /** The level 0..1 shown at the next paint (clamped; not a number gives 0). */
    void setLevel (float level);
    float getLevel() const noexcept { return level; }

    /** False while the last paint already showed this level, to what the eye can see,
        and no held peak marker: the display refresh sets the level 30 times a second and
        repaints only when this is true (a held marker counts down by paints, and needs
        one more to go). */
    bool needsRepaint() const noexcept;

    /** A meter value turned into a level by this meter's scale and range. */
    float levelForValue (float value) const;

    bool isLinearScale() const noexcept { return linearScale; }
    float getDbMinimum() const noexcept { return dbMinimum; }
    float getDbMaximum() const noexcept { return dbMaximum; }
    int getHoldCount() const noexcept   { return holdCount; }
    float getPeakY() const noexcept     { return peakY; }
    juce::Colour getPeakColour() const noexcept { return peakColour; }
    const juce::Array<juce::Colour>& getSegmentColours() const noexcept { return segmentColours; }

    void paint (juce::Graphics&) override;

private:
    void drawSegment (juce::Graphics&, float y, float d, juce::Colour colour, float opacity) const;

    const int refreshRate = 30;
    bool rounded = false;
    juce::Array<juce::Colour> segmentColours;
    bool linearScale = false, reversed = false, holdPeak = false;
    float peakLevel = 0.0f, peakY = -1.0f;
    float level = 0.0f;
    float paintedLevel = -1.0f;
    bool markerPainted = false;
    float dbMinimum = -60.0f, dbMaximum = 0.0f;
    juce::Colour backgroundColour { 0xFF000000 };
    juce::Colour peakColour;
    int holdCounter = 0, holdCount = 30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoVuMeter2)
};
