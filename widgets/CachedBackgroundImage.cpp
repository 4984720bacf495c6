#include "widgets/CachedBackgroundImage.h"

#include <cmath>

namespace
{
    bool hasNoTransparentPixel (const juce::Image& picture)
    {
        if (! picture.hasAlphaChannel())
            return true;

        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0xFF)
                    return false;

        return true;
    }

    /** The part of a picture placed at the origin that lies in `area`, pixel for pixel. */
    void drawPart (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        if (! area.isEmpty())
            g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }
}

CachedBackgroundImage::CachedBackgroundImage (const juce::Image& picture)
{
    setImage (picture);
    setOpaque (picture.isValid() && hasNoTransparentPixel (picture));
}

CachedBackgroundImage::~CachedBackgroundImage() = default;

void CachedBackgroundImage::paint (juce::Graphics& g)
{
    const auto& picture = getImage();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Stretched or placed pictures draw as usual.
    if (! picture.isValid() || picture.getBounds() != getLocalBounds()
        || ! std::isfinite (scale) || scale <= 0.0f)
    {
        juce::ImageComponent::paint (g);
        return;
    }

    // At its own pixel size, only what is to be painted: the whole picture would be
    // clipped to the few small areas that changed (a turning rotor, a meter) line by line
    // over its full height, at each of them 30 times a second.
    if (std::abs (scale - 1.0f) < 0.001f)
    {
        g.setOpacity (1.0f);
        drawPart (g, picture, g.getClipBounds());
        return;
    }

    const auto width = juce::jmax (1, juce::roundToInt ((float) picture.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) picture.getHeight() * scale));

    if (source != picture || scaled.getWidth() != width || scaled.getHeight() != height)
    {
        source = picture;
        // Made cleared: the resampled picture covers its last column and row only in
        // part, and the framework's own rescaling leaves an opaque picture's copy
        // uncleared, so that whatever the memory held showed through there.
        scaled = juce::Image (picture.getFormat(), width, height, true);
        juce::Graphics rescale (scaled);
        rescale.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        rescale.drawImageTransformed (picture, juce::AffineTransform::scale ((float) width / (float) picture.getWidth(),
                                                                             (float) height / (float) picture.getHeight()));
    }

    // Back to one unit per screen pixel: the copy then lands without resampling.
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale ((float) picture.getWidth() / (float) width,
                                                  (float) picture.getHeight() / (float) height));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    // The clip seen through the scale may round inwards: a pixel more each side.
    drawPart (g, scaled, g.getClipBounds().expanded (2));
}
