#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A round lamp whose glow follows its brightness. A lamp that is "off" still glows at
    the brightness floor of 0.4. */
class QvoRealisticLED : public juce::Component
{
public:
    QvoRealisticLED();
    ~QvoRealisticLED() override;

    void setColour (juce::Colour colour);

    /** Brightness clamped to 0.4..1 (non-finite values are ignored); repaints. */
    void setBrightness (float brightness);

    float getBrightness() const noexcept { return brightness; }
    juce::Colour getColour() const noexcept { return colour; }

    /** The lamp colour at the current brightness (hue-saturation-brightness model). */
    juce::Colour lampColour() const;

    static constexpr float minimumBrightness = 0.4f;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The framework's Component::setColour stays reachable beside our own overload.
    using juce::Component::setColour;

private:
    float brightness = minimumBrightness;
    juce::Colour colour { 0xFFFF0000 };
    juce::Path lampPath, highlightPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvoRealisticLED)
};
