#include "widgets/NeedleVuMeter.h"

#include "widgets/ImageStrip.h"

#include <cmath>

NeedleVuMeter::NeedleVuMeter (const juce::Image& bg, const juce::Image& strip, int frames)
    : background (bg), needleStrip (strip),
      numFrames (ImageStrip::usableFrameCount (frames)),
      frameWidth (ImageStrip::frameWidth (strip)),
      frameHeight (ImageStrip::frameHeight (strip, frames))
{
}

NeedleVuMeter::~NeedleVuMeter() = default;

void NeedleVuMeter::setLevel (float level)
{
    if (! std::isfinite (level))
        return;

    // Levels beyond the scale pick a frame beyond the strip, which shows no needle; the
    // product is limited in floating point first, so a huge level cannot overflow into a
    // valid frame.
    const auto frame = (int) juce::jlimit (-1.0e6, 1.0e6, (double) (numFrames - 1) * (double) level);

    // Set on every display refresh: a needle that stands still is not painted again.
    if (frame != currentFrame)
        setFrame (frame);
}

void NeedleVuMeter::setFrame (int frame)
{
    currentFrame = frame;
    repaint();
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    ImageStrip::drawFrame (g, needleStrip, currentFrame, frameWidth, frameHeight);
}
