/*
 * Draws a rotary slider as one frame of a vertical image strip, picked from the slider's value.
 * The constructor sets a continuous 0..1 range, and paint recomputes the frame through
 * frameForValue each time and stores it as the current frame. The two proportion overrides flip
 * the drag mapping just as frameForValue flips the frame, so on a reversed knob the mouse and the
 * picture stay in step.
 */
#include "widgets/ImgRotaryKnob.h"

#include "widgets/ImageStrip.h"

ImgRotaryKnob::ImgRotaryKnob (const juce::Image& image, int frames, bool isReversed, bool conflictMode)
    : QvoLongPressSlider (juce::Slider::RotaryHorizontalVerticalDrag, conflictMode),
      reversed (isReversed)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
    // A drag of 128 pixels covers the whole range.
    setMouseDragSensitivity (128);
    setStrip (image, frames);
}

ImgRotaryKnob::~ImgRotaryKnob() = default;

void ImgRotaryKnob::setEndless (bool endless)
{
    auto params = getRotaryParameters();
    params.stopAtEnd = ! endless;
    setRotaryParameters (params);
}

void ImgRotaryKnob::setStrip (const juce::Image& image, int frames)
{
    strip = image;
    numFrames = ImageStrip::usableFrameCount (frames);

    // An invalid image keeps the previous frame sizes, which are 16 by 16 before any valid strip
    // has been set.
    if (strip.isValid())
    {
        frameWidth = ImageStrip::frameWidth (strip);
        frameHeight = ImageStrip::frameHeight (strip, numFrames);
    }

    repaint();
}

int ImgRotaryKnob::frameForValue (double value) const
{
    const auto minimum = getMinimum(), maximum = getMaximum();

    // An empty range would divide by zero, so it shows the first frame.
    if (maximum <= minimum)
        return 0;

    // Mirrored within the range, so a reversed knob shows frame N - 1 at its minimum.
    const auto v = reversed ? maximum + minimum - value : value;
    // With a 0..1 range and 64 frames, a value of 0.25 gives int (0.25 x 63) = 15; on a reversed
    // knob v becomes 0.75, which gives 47.
    return (int) ((v - minimum) / (maximum - minimum) * (double) (numFrames - 1));
}

void ImgRotaryKnob::paint (juce::Graphics& g)
{
    // isEnabled() is false as well when any parent is disabled.
    if (! isEnabled())
        g.setOpacity (0.2f);

    currentFrame = frameForValue (getValue());
    ImageStrip::drawFrame (g, strip, currentFrame, frameWidth, frameHeight);
}

juce::String ImgRotaryKnob::getTextFromValue (double)
{
    return getTextValueSuffix();
}

double ImgRotaryKnob::proportionOfLengthToValue (double proportion)
{
    const auto value = juce::Slider::proportionOfLengthToValue (proportion);
    return reversed ? getMaximum() + getMinimum() - value : value;
}

double ImgRotaryKnob::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return reversed ? 1.0 - proportion : proportion;
}
