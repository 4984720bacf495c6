#include "widgets/ImgAnimation.h"

#include "widgets/ImageStrip.h"
#include "widgets/UncoveredOnWindow.h"

#include <algorithm>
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

    if (numFrames >= 2 && ! showOnWindowNow())
        repaint();
}

void ImgAnimation::setFrame (int frame)
{
    currentFrame = juce::jlimit (0, numFrames - 1, frame);
    repaint();
}

void ImgAnimation::setBackdrop (juce::Component* under)
{
    backdrop = under;
    forgetFrames();
    setOpaque (under != nullptr);
    repaint();
}

int ImgAnimation::getNumComposedFrames() const noexcept
{
    return (int) std::count_if (composed.begin(), composed.end(), [] (const auto& i) { return i.isValid(); });
}

void ImgAnimation::moved()   { forgetFrames(); }
void ImgAnimation::resized() { forgetFrames(); }

void ImgAnimation::forgetFrames()
{
    composed.clear();
    framesOnDisplay.clear();
}

bool ImgAnimation::keepsComposedFrames() const noexcept
{
    return backdrop != nullptr && strip.isValid() && getWidth() > 0 && getHeight() > 0
        && getWidth() * getHeight() <= maxComposedArea;
}

const juce::Image& ImgAnimation::composedFrame (int frame)
{
    composed.resize ((size_t) juce::jmax (1, numFrames));
    auto& image = composed[(size_t) juce::jlimit (0, (int) composed.size() - 1, frame)];
    if (! image.isValid())
        image = compose (frame);
    return image;
}

bool ImgAnimation::showOnWindowNow()
{
    // A composed frame is exactly what the window's paint would draw here, at one pixel a
    // unit: where nothing else is drawn over the widget the display can show it from its
    // own copy. The window's paint of this area, when one comes (the window uncovered,
    // say), draws the same frame.
    if (! keepsComposedFrames())
        return false;

    const auto topLeft = UncoveredOnWindow::topLeft (*this);
    if (! topLeft.has_value())
        return false;

    if (! framesOnDisplay.show (*getPeer(), currentFrame, composedFrame (currentFrame), *topLeft))
        return false;

    ++framesShownDirectly;
    return true;
}

void ImgAnimation::paintBackdrop (juce::Graphics& g) const
{
    // The backdrop paints itself as it would in its own place: its origin moved to
    // where it lies from here, through the same transform.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (-backdrop->getLocalPoint (this, juce::Point<int>()));
    g.reduceClipRegion (backdrop->getLocalBounds());
    backdrop->paint (g);
}

juce::Image ImgAnimation::compose (int frame) const
{
    juce::Image image (juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g (image);
    paintBackdrop (g);
    ImageStrip::drawFrame (g, strip, frame, frameWidth, frameHeight);
    return image;
}

void ImgAnimation::paint (juce::Graphics& g)
{
    if (! strip.isValid())
    {
        g.fillAll (juce::Colour (0xFF000000));
        return;
    }

    if (backdrop == nullptr)
    {
        ImageStrip::drawFrame (g, strip, currentFrame, frameWidth, frameHeight);
        return;
    }

    // At one pixel a unit a frame over the backdrop is composed once, then copied: a
    // turning rotor repaints 30 times a second, and an opaque copy is the cheapest paint.
    // Large animations (a page's section behind other widgets) change too rarely to be
    // worth the memory.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (std::abs (scale - 1.0f) < 0.001f && keepsComposedFrames())
    {
        g.drawImageAt (composedFrame (currentFrame), 0, 0);
        return;
    }

    paintBackdrop (g);
    ImageStrip::drawFrame (g, strip, currentFrame, frameWidth, frameHeight);
}
