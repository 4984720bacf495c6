// The drawbars (9-frame strips, frame 0 pulled fully out, frame 8 pushed in: the layout
// runs them reversed) and the drawbar area behind them, one frame per drawbar view.

#include "Artwork.h"

#include <vector>

namespace
{
    struct CapColours
    {
        juce::Colour body, light, text;
    };

    CapColours capColoursFor (const juce::String& name)
    {
        if (name == "white") return { juce::Colour (0xFFEDE6D2), juce::Colour (0xFFFFFCF2), juce::Colour (0xFF202020) };
        if (name == "black") return { juce::Colour (0xFF161412), juce::Colour (0xFF4A4642), juce::Colour (0xFFE8E0CC) };
        return { juce::Colour (0xFF5C2C16), juce::Colour (0xFF9A5A36), juce::Colour (0xFFF0E2C8) };
    }

    void paintDrawbar (juce::Graphics& g, int w, int h, int position, const CapColours& cap)
    {
        const auto fw = (float) w, fh = (float) h;
        const auto capH = std::round (fw * 1.45f);
        const auto travel = fh - capH - 2.0f;
        const auto segment = travel / 8.0f;
        const auto shaftLength = segment * (float) position;
        const auto shaftW = std::round (fw * 0.56f);
        const auto shaftX = (fw - shaftW) * 0.5f;

        // Shaft: a cream rod with the numbers 1 to 8, 1 next to the cap, so that the number
        // at the slot is the drawbar's position.
        if (position > 0)
        {
            juce::ColourGradient rod (juce::Colour (0xFFBFB8A6), shaftX, 0.0f,
                                      juce::Colour (0xFFBFB8A6), shaftX + shaftW, 0.0f, false);
            rod.addColour (0.45, juce::Colour (0xFFF6F1E4));
            g.setGradientFill (rod);
            g.fillRect (shaftX, 0.0f, shaftW, shaftLength + 2.0f);

            g.setFont (Artwork::font (juce::jmin (segment * 0.8f, fw * 0.5f), true));

            for (int n = 1; n <= position; ++n)
            {
                const auto bottom = shaftLength - (float) (n - 1) * segment;
                const auto top = bottom - segment;
                g.setColour (juce::Colour (0xFF1A1A1A));
                g.drawText (juce::String (n), juce::Rectangle<float> (shaftX, top, shaftW, segment),
                            juce::Justification::centred, false);
                g.setColour (juce::Colour (0x40000000));
                g.fillRect (shaftX, top, shaftW, 1.0f);
            }
        }

        // Cap: a rounded block with a soft top light and a bevel.
        const juce::Rectangle<float> capArea (1.0f, shaftLength, fw - 2.0f, capH);

        g.setColour (juce::Colour (0x70000000));
        g.fillRoundedRectangle (capArea.translated (0.0f, 1.5f), fw * 0.16f);

        juce::ColourGradient body (cap.light, capArea.getX(), capArea.getY(),
                                   cap.body.darker (0.3f), capArea.getX(), capArea.getBottom(), false);
        body.addColour (0.35, cap.body);
        g.setGradientFill (body);
        g.fillRoundedRectangle (capArea, fw * 0.16f);

        juce::ColourGradient side (juce::Colour (0x30000000), capArea.getX(), 0.0f,
                                   juce::Colour (0x30000000), capArea.getRight(), 0.0f, false);
        side.addColour (0.5, juce::Colour (0x00000000));
        g.setGradientFill (side);
        g.fillRoundedRectangle (capArea, fw * 0.16f);

        g.setColour (cap.light.withAlpha (0.6f));
        g.drawLine (capArea.getX() + 3.0f, capArea.getY() + 1.5f, capArea.getRight() - 3.0f, capArea.getY() + 1.5f, 1.0f);

        // Two grip grooves across the cap.
        for (int i = 0; i < 2; ++i)
        {
            const auto y = capArea.getY() + capH * (0.55f + 0.16f * (float) i);
            g.setColour (cap.body.darker (0.7f).withAlpha (0.8f));
            g.fillRect (capArea.getX() + 3.0f, y, capArea.getWidth() - 6.0f, 1.0f);
            g.setColour (cap.light.withAlpha (0.35f));
            g.fillRect (capArea.getX() + 3.0f, y + 1.0f, capArea.getWidth() - 6.0f, 1.0f);
        }

        g.setColour (cap.body.darker (0.8f));
        g.drawRoundedRectangle (capArea.reduced (0.5f), fw * 0.16f, 1.0f);
    }

    // Drawbar colours by position within a set, as on the instrument.
    const char* const setColours[9] = { "brown", "brown", "white", "white", "black", "white", "black", "black", "white" };
    // Fractions written out with full-size digits: the single-glyph fractions shrink their
    // digits to a third of the type size, too small to read on the smallest window.
    const char* const footages[9] = { "16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'" };
    const char* const pedalFootages[2] = { "16'", "8'" };

    struct DrawbarSet
    {
        juce::String title;
        int firstX, spacing, count;
        bool pedal;
    };

    void paintDrawbarArea (juce::Graphics& g, int mode)
    {
        constexpr int width = 1024, height = 259;
        const bool large = mode != 1;
        const int w = large ? Artwork::largeDrawbarWidth : Artwork::smallDrawbarWidth;
        const int top = large ? 555 - 509 : 586 - 509;
        const int h = large ? Artwork::largeDrawbarHeight : Artwork::smallDrawbarHeight;

        // Dark lacquered board with a chrome rail on top.
        juce::ColourGradient board (juce::Colour (0xFF1E1714), 0.0f, 0.0f, juce::Colour (0xFF0A0807), 0.0f, (float) height, false);
        g.setGradientFill (board);
        g.fillRect (0, 0, width, height);
        g.setGradientFill (Artwork::chrome ({ 0.0f, 0.0f }, { 0.0f, 5.0f }));
        g.fillRect (0, 0, width, 5);

        std::vector<DrawbarSet> sets;

        switch (mode)
        {
            case 1:
                sets = { { "UPPER A", 38, 23, 9, false }, { "UPPER B", 263, 23, 9, false }, { "PEDAL", 489, 23, 2, true },
                         { "LOWER A", 553, 23, 9, false }, { "LOWER B", 778, 23, 9, false } };
                break;
            case 2:
                sets = { { "UPPER B", 45, 43, 9, false }, { "PEDAL", 473, 43, 2, true }, { "LOWER B", 589, 43, 9, false } };
                break;
            case 3:
                sets = { { "UPPER A", 45, 50, 9, false }, { "UPPER B", 546, 50, 9, false } };
                break;
            default:
                sets = { { "LOWER A", 45, 50, 9, false }, { "LOWER B", 546, 50, 9, false } };
                break;
        }

        const auto footFont = Artwork::condensed (Artwork::smallestText);
        const auto titleFont = Artwork::font (Artwork::smallestText + 1.0f, true);

        // On the console view the drawbars stand 23 pixels apart, too close for a footage
        // each: the footages alternate between two rows, each chip twice as wide.
        const bool staggered = ! large;
        const auto chipHeight = 15.0f;
        const auto chipGap = 2.0f;
        const auto slotTop = (float) top - 3.0f;
        const auto lowerRowY = slotTop - 2.0f - chipHeight;
        const auto upperRowY = staggered ? lowerRowY - chipGap - chipHeight : lowerRowY;
        const auto titleY = upperRowY - 19.0f;

        for (const auto& set : sets)
        {
            const auto left = (float) set.firstX;
            const auto right = (float) (set.firstX + set.spacing * (set.count - 1) + w);
            // The set's panel: a slightly lighter recess with a thin brass edge.
            const juce::Rectangle<float> panel (left - 6.0f, titleY - 3.0f, right - left + 12.0f, (float) (top + h) - titleY + 9.0f);
            g.setColour (juce::Colour (0xFF2A211C));
            g.fillRoundedRectangle (panel, 4.0f);
            g.setColour (juce::Colour (0xFF8C6A3C).withAlpha (0.7f));
            g.drawRoundedRectangle (panel, 4.0f, 1.0f);

            g.setFont (titleFont);
            Artwork::embossedText (g, set.title, { panel.getX(), titleY, panel.getWidth(), 17.0f }, juce::Colour (0xFFE8D8B0));

            g.setFont (footFont);

            for (int i = 0; i < set.count; ++i)
            {
                const auto x = (float) (set.firstX + set.spacing * i);
                const auto label = juce::String::fromUTF8 (set.pedal ? pedalFootages[i] : footages[i]);
                const auto colour = set.pedal ? juce::String ("brown") : juce::String (setColours[i]);
                const auto rowY = (staggered && i % 2 == 0) ? upperRowY : lowerRowY;
                const auto centre = x + (float) w * 0.5f;

                // Footage above the slot, on a chip of the cap's colour; a hairline leads
                // from an upper-row chip down to its slot.
                // Each chip as wide as its footage, so the outer ones stay inside the panel.
                const auto chipWidth = staggered ? juce::jmax (24.0f, footFont.getStringWidthFloat (label) + 8.0f)
                                                 : (float) set.spacing - 4.0f;
                const juce::Rectangle<float> chip (centre - chipWidth * 0.5f, rowY, chipWidth, chipHeight);
                const auto cap = capColoursFor (colour);

                if (rowY < lowerRowY)
                {
                    g.setColour (cap.body.brighter (0.3f).withAlpha (0.8f));
                    g.fillRect (centre - 0.5f, chip.getBottom(), 1.0f, slotTop - chip.getBottom());
                }

                g.setColour (cap.body);
                g.fillRoundedRectangle (chip, 2.5f);
                g.setColour (cap.light.withAlpha (0.5f));
                g.drawRoundedRectangle (chip.reduced (0.5f), 2.5f, 1.0f);
                g.setColour (cap.text);
                g.drawText (label, chip, juce::Justification::centred, false);

                // The slot the drawbar comes out of.
                g.setColour (juce::Colour (0xFF000000));
                g.fillRoundedRectangle ((float) x - 1.0f, slotTop, (float) w + 2.0f, 5.0f, 1.5f);
                g.setColour (juce::Colour (0x50FFFFFF));
                g.fillRect ((float) x - 1.0f, (float) top + 2.0f, (float) w + 2.0f, 1.0f);
            }
        }
    }
}

namespace Artwork
{
    void drawDrawbars (const juce::File& folder)
    {
        for (const auto* colour : { "brown", "white", "black" })
        {
            const auto cap = capColoursFor (colour);

            for (const bool large : { false, true })
            {
                const int w = large ? largeDrawbarWidth : smallDrawbarWidth;
                const int h = large ? largeDrawbarHeight : smallDrawbarHeight;

                const auto strip = verticalStrip (w, h, drawbarFrames, [&] (juce::Graphics& g, int frame)
                {
                    paintDrawbar (g, w, h, drawbarFrames - 1 - frame, cap);
                });

                save (strip, folder, juce::String (large ? "db_large_" : "db_small_") + colour + ".png");
            }
        }

        save (verticalStrip (1024, 259, 4, [] (juce::Graphics& g, int frame) { paintDrawbarArea (g, frame + 1); }),
              folder, "db_bkg.png");
    }
}
