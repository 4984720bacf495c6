/*
 * Provides the drawing and output helpers the artwork painters build on. verticalStrip and
 * horizontalStrip lay numFrames equal frames side by side in one transparent image and call the
 * painter once per frame. Each call gets its own clip and origin, so the painter can draw every
 * frame as if at (0, 0). single is a one-frame vertical strip. save writes the image as PNG into
 * the output folder and ends the process if writing fails. The remaining helpers supply shared
 * fonts, wood texture, chrome gradient and shadowed text.
 */
#include "Artwork.h"

#include <iostream>

namespace Artwork
{
    juce::Image verticalStrip (int w, int h, int numFrames, const FramePainter& paint)
    {
        // The image is cleared to transparent and is exactly h × numFrames tall; for example, 9
        // drawbar frames of 130 make it 1170 pixels tall.
        juce::Image image (juce::Image::ARGB, w, h * numFrames, true);
        juce::Graphics g (image);

        for (int k = 0; k < numFrames; ++k)
        {
            // The saved state is restored after every frame. Without it, each reduceClipRegion
            // would intersect the previous frame's clip, and every frame after the first would be
            // clipped away. The clip is set before setOrigin because its rectangle is in image
            // coordinates; frame 3 of height 130 covers y 390 to 520.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (0, k * h, w, h);
            g.setOrigin (0, k * h);
            paint (g, k);
        }

        return image;
    }

    juce::Image horizontalStrip (int w, int h, int numFrames, const FramePainter& paint)
    {
        juce::Image image (juce::Image::ARGB, w * numFrames, h, true);
        juce::Graphics g (image);

        for (int k = 0; k < numFrames; ++k)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (k * w, 0, w, h);
            g.setOrigin (k * w, 0);
            paint (g, k);
        }

        return image;
    }

    juce::Image single (int w, int h, const Painter& paint)
    {
        // The painter ignores the frame index, since there is only one.
        return verticalStrip (w, h, 1, [&] (juce::Graphics& g, int) { paint (g); });
    }

    void save (const juce::Image& image, const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        // The old file is deleted first because a juce FileOutputStream on an existing file writes
        // from its end, which would append to the old PNG.
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            // Any failure to open or write ends the generator with status 1.
            std::exit (1);
        }

        std::cout << name << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    }

    juce::Font font (float height, bool bold)
    {
        return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Font condensed (float height)
    {
        return juce::Font ("DejaVu Sans", "Condensed Bold", height);
    }

    void fillWood (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, int seed)
    {
        g.setGradientFill (juce::ColourGradient (base.brighter (0.15f), area.getTopLeft(),
                                                 base.darker (0.35f), area.getBottomLeft(), false));
        g.fillRect (area);

        juce::Random random (seed);

        // Soft grain: long, gently waving lines of slightly lighter and darker wood.
        for (int i = 0; i < (int) (area.getHeight() / 2.5f); ++i)
        {
            const auto y0 = area.getY() + random.nextFloat() * area.getHeight();
            const auto amplitude = 1.0f + random.nextFloat() * 4.0f;
            const auto period = 180.0f + random.nextFloat() * 420.0f;
            const auto phase = random.nextFloat() * juce::MathConstants<float>::twoPi;

            juce::Path grain;
            grain.startNewSubPath (area.getX(), y0 + amplitude * std::sin (phase));

            // Points are placed every 8 pixels, which keeps each wave smooth while holding the
            // path small.
            for (auto x = area.getX(); x <= area.getRight(); x += 8.0f)
                grain.lineTo (x, y0 + amplitude * std::sin (phase + x / period * juce::MathConstants<float>::twoPi));

            const bool light = random.nextBool();
            g.setColour ((light ? base.brighter (0.5f) : base.darker (0.6f)).withAlpha (0.05f + random.nextFloat() * 0.10f));
            g.strokePath (grain, juce::PathStrokeType (0.6f + random.nextFloat() * 1.6f));
        }
    }

    juce::ColourGradient chrome (juce::Point<float> from, juce::Point<float> to)
    {
        // The stops run light, mid grey, white at the middle, darker grey, then the end colour,
        // giving a bright band across the centre.
        juce::ColourGradient gradient (juce::Colour (0xFFF4F4F2), from, juce::Colour (0xFF6E6E70), to, false);
        gradient.addColour (0.35, juce::Colour (0xFFBDBDBE));
        gradient.addColour (0.5, juce::Colour (0xFFFFFFFF));
        gradient.addColour (0.62, juce::Colour (0xFF9A9A9C));
        return gradient;
    }

    void embossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour, juce::Justification justification)
    {
        // The shadow copy is drawn 1 pixel lower first, so the coloured text is painted over it.
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawText (text, area.translated (0.0f, 1.0f), justification, false);
        g.setColour (colour);
        g.drawText (text, area, justification, false);
    }
}
