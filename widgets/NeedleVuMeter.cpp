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

    setFrame ((int) ((float) (numFrames - 1) * level));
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
