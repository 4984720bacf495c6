// The widget images, measured where a look once found them weak: tablets whose up and
// down frames looked alike or were drawn in two whites, a lamp without glow, amplifier
// slides that were near copies, and a swell fader without a track.

#include "ShippedLayoutDocument.h"

#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image image (const juce::String& fileName)
    {
        int size = 0;
        const auto* data = EmbeddedResources::lookup (ShippedLayoutDocument::resourceNameFor (fileName).toRawUTF8(), size);
        return data != nullptr && size > 0 ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }

    /** Mean difference of red, green, blue and alpha (0..255) between two equal areas. */
    double meanDifference (const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b, juce::Rectangle<int> areaB)
    {
        double sum = 0.0;

        for (int y = 0; y < areaA.getHeight(); ++y)
        {
            for (int x = 0; x < areaA.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (areaA.getX() + x, areaA.getY() + y);
                const auto q = b.getPixelAt (areaB.getX() + x, areaB.getY() + y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                       + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
            }
        }

        return sum / (4.0 * areaA.getWidth() * areaA.getHeight());
    }

    /** First row of a frame, down its middle, where the light face of a tablet begins. */
    int faceTop (const juce::Image& strip, int frameY, int frameHeight)
    {
        for (int y = 0; y < frameHeight; ++y)
            if (auto c = strip.getPixelAt (strip.getWidth() / 2, frameY + y); c.getAlpha() == 255 && c.getPerceivedBrightness() > 0.45f)
                return y;

        return frameHeight;
    }

    /** The lightest opaque colour of an area: the lit face of a tablet. */
    juce::Colour lightest (const juce::Image& img, juce::Rectangle<int> area)
    {
        juce::Colour best (0xFF000000);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (auto c = img.getPixelAt (x, y); c.getAlpha() == 255 && c.getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = c;

        return best;
    }
}

TEST (ShippedArtwork, TabletsShowUpAndDownClearlyInOneIvory)
{
    const char* tabs[] { "tab_vol.png", "tab_vib_up.png", "tab_vib_lo.png", "tab_perc.png", "tab_pvol.png", "tab_pdec.png", "tab_pharm.png" };
    juce::Colour firstFace;

    for (auto* file : tabs)
    {
        SCOPED_TRACE (file);
        const auto strip = image (file);
        ASSERT_TRUE (strip.isValid());
        const int w = strip.getWidth(), h = strip.getHeight() / 2;

        // Down, the face sits visibly lower in its recess than up: the two read apart
        // at a glance, not by a shade of their gradients.
        const bool reversedStrip = juce::String (file).startsWith ("tab_vib");
        const int upFrame = reversedStrip ? 1 : 0, downFrame = 1 - upFrame;
        EXPECT_GE (faceTop (strip, downFrame * h, h) - faceTop (strip, upFrame * h, h), 6);

        // Every tablet's face in the light is the same ivory (the frame standing up:
        // the first one, except on the reversed vibrato strips).
        const auto face = lightest (strip, { 0, upFrame * h, w, h });

        if (file == tabs[0])
            firstFace = face;
        else
            EXPECT_EQ (face.toString(), firstFace.toString());
    }
}

TEST (ShippedArtwork, TheLitLampGlowsBeyondItsBezel)
{
    const auto led = image ("led.png");
    ASSERT_TRUE (led.isValid());
    const int s = led.getWidth();
    ASSERT_EQ (led.getHeight(), 2 * s);

    // Near the frame's edge, outside the chrome bezel: clear when off, red light when on.
    const juce::Point<int> rim (s / 2, 1);
    EXPECT_EQ (led.getPixelAt (rim.x, rim.y).getAlpha(), 0);
    const auto glow = led.getPixelAt (rim.x, s + rim.y);
    EXPECT_GT (glow.getAlpha(), 0);
    EXPECT_GT (glow.getRed(), glow.getGreen());
}

TEST (ShippedArtwork, EachAmplifierLooksItsOwn)
{
    const auto slides = image ("slide_amps.png");
    ASSERT_TRUE (slides.isValid());
    const int w = slides.getWidth() / 4, h = slides.getHeight();

    // Compare the pictures above the names.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT (meanDifference (slides, { a * w, 0, w, h - 24 }, slides, { b * w, 0, w, h - 24 }), 4.0)
                << "slides " << a << " and " << b << " look alike";
}

TEST (ShippedArtwork, TheSwellFaderRunsInATrack)
{
    ShippedLayoutDocument doc ("ZW6II.xml", "Windows ");
    auto found = doc.find ("sld_Swell");
    ASSERT_EQ (found.size(), 1u);
    const auto track = image (found[0]->typeChild()->getStringAttribute ("SliderBackground"));
    ASSERT_TRUE (track.isValid());

    // A dark slot runs down the middle over the thumb's whole travel.
    const int thumbHeight = image (found[0]->typeChild()->getStringAttribute ("SliderImage")).getHeight();

    for (int y = thumbHeight / 2; y < track.getHeight() - thumbHeight / 2; y += 8)
    {
        const auto c = track.getPixelAt (track.getWidth() / 2, y);
        EXPECT_EQ (c.getAlpha(), 255) << "no track at " << y;
        EXPECT_LT (c.getPerceivedBrightness(), 0.2f) << y;
    }
}
