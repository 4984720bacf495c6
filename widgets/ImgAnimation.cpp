#include "widgets/ImgAnimation.h"

#include "widgets/ImageStrip.h"

#include <cmath>

ImgAnimation::ImgAnimation (const juce::Image& image, int frames)
    : strip (image),
      numFrames (ImageStrip::usableFrameCount (frames)),
      frameWidth (ImageStrip::frameWidth (image)),
      frameHeight (ImageStrip::frameHeight (image, frames))
{
}

ImgAnimation::~ImgAnimation() = default;

void ImgAnimation::setPosition (float newPosition)
{
    if (! std::isfinite (newPosition))
        return;

    position = newPosition;
    const auto frame = ImageStrip::frameForProportion ((double) position, numFrames);

    // The display refresh sets every animation about 30 times a second: only a new frame
    // is worth painting (and the surface's background under it).
    if (frame == currentFrame)
        return;

    currentFrame = frame;

    if (numFrames >= 2)
        repaint();
}

void ImgAnimation::setFrame (int frame)
{
    currentFrame = juce::jlimit (0, numFrames - 1, frame);
    repaint();
}

void ImgAnimation::paint (juce::Graphics& g)
{
    if (! strip.isValid())
    {
        g.fillAll (juce::Colour (0xFF000000));
        return;
    }

    ImageStrip::drawFrame (g, strip, currentFrame, frameWidth, frameHeight);
}
