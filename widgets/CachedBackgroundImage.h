#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A page's background picture, drawn at its own size. Under a scaled surface the picture
    is scaled once into a copy at the screen's pixel size, kept while the scale stays, and
    copied from there pixel for pixel: the animated widgets over it repaint many times a
    second, and resampling the whole picture under each of them cost more than they did.

    A picture without any transparent pixel makes the component opaque, so that nothing
    behind it is painted. */
class CachedBackgroundImage : public juce::ImageComponent
{
public:
    explicit CachedBackgroundImage (const juce::Image& picture);
    ~CachedBackgroundImage() override;

    void paint (juce::Graphics&) override;

    /** The scaled copy in use (invalid before the first scaled paint); for tests. */
    const juce::Image& getScaledCopy() const noexcept { return scaled; }

private:
    juce::Image source, scaled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedBackgroundImage)
};
