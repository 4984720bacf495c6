// Rotary images: the 97-frame knob, the vibrato/chorus selector, the rotary speed switch,
// the swell fader's thumb, the MIDI lamp, the rotor animation and the amplifier slides.

#include "Artwork.h"

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // Angle 0 points up, growing clockwise.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    /** A black skirted knob with a knurled edge, a silver cap and a white pointer. */
    void paintKnob (juce::Graphics& g, float size, float angle)
    {
        const juce::Point<float> c (size * 0.5f, size * 0.5f);
        const auto r = size * 0.46f;

        g.setColour (juce::Colour (0x80000000));
        g.fillEllipse (c.x - r, c.y - r + 1.5f, 2.0f * r, 2.0f * r);

        juce::ColourGradient skirt (juce::Colour (0xFF3C3836), c.x, c.y - r, juce::Colour (0xFF080808), c.x, c.y + r, false);
        g.setGradientFill (skirt);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

        // Knurling turns with the knob.
        g.setColour (juce::Colour (0xFF5A5552));

        for (int i = 0; i < 36; ++i)
        {
            const auto a = angle + (float) i * 2.0f * pi / 36.0f;
            g.drawLine (juce::Line<float> (polar (c, r * 0.86f, a), polar (c, r * 0.98f, a)), 0.8f);
        }

        const auto capR = r * 0.62f;
        g.setGradientFill (Artwork::chrome ({ c.x - capR, c.y - capR }, { c.x + capR, c.y + capR }));
        g.fillEllipse (c.x - capR, c.y - capR, 2.0f * capR, 2.0f * capR);
        g.setColour (juce::Colour (0xFF2A2A2A));
        g.drawEllipse (c.x - capR, c.y - capR, 2.0f * capR, 2.0f * capR, 1.0f);

        // Pointer: a white line over the skirt and a dark notch in the cap.
        g.setColour (juce::Colour (0xFFF4EEDC));
        g.drawLine (juce::Line<float> (polar (c, r * 0.66f, angle), polar (c, r * 0.97f, angle)), size * 0.05f);
        g.setColour (juce::Colour (0xFF202020));
        g.drawLine (juce::Line<float> (polar (c, r * 0.15f, angle), polar (c, capR * 0.92f, angle)), size * 0.035f);
    }

    /** A chicken-head knob in black bakelite, lit from the top left: a round boss and a
        tapering pointer moulded in one piece, with an ivory line inlaid along the
        pointer. Solid throughout, so it reads as a knob and not as an outline. */
    void paintPointerKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
    {
        juce::Path knob;
        knob.addCentredArc (0.0f, 0.0f, r, r, 0.0f, 0.75f, 2.0f * pi - 0.75f, true);
        knob.lineTo (0.0f, -r * 1.55f);
        knob.closeSubPath();

        const auto place = juce::AffineTransform::rotation (angle).translated (c);

        // Shadow cast down and to the right.
        g.setColour (juce::Colour (0x90000000));
        g.fillPath (knob, place.translated (1.5f, 2.5f));

        // Body: light from the top left falling off to near black.
        juce::ColourGradient body (juce::Colour (0xFF8A7E72), c.x - r * 1.2f, c.y - r * 1.2f,
                                   juce::Colour (0xFF060505), c.x + r, c.y + r, false);
        body.addColour (0.4, juce::Colour (0xFF2E2926));
        g.setGradientFill (body);
        g.fillPath (knob, place);

        // Rim light where the moulding faces the light, fading out round the far side.
        juce::ColourGradient rim (juce::Colour (0xA0FFF4E0), c.x - r, c.y - r,
                                  juce::Colour (0x00FFF4E0), c.x + r * 0.3f, c.y + r * 0.3f, false);
        g.setGradientFill (rim);
        g.strokePath (knob, juce::PathStrokeType (1.2f), place);

        // A soft highlight on the boss and a small raised cap.
        juce::ColourGradient shine (juce::Colour (0x50FFFFFF), c.x - r * 0.45f, c.y - r * 0.45f,
                                    juce::Colour (0x00FFFFFF), c.x, c.y, true);
        g.setGradientFill (shine);
        g.fillEllipse (c.x - r * 0.9f, c.y - r * 0.9f, r * 1.3f, r * 1.3f);

        juce::ColourGradient cap (juce::Colour (0xFF3A3532), c.x - r * 0.4f, c.y - r * 0.4f,
                                  juce::Colour (0xFF0C0B0A), c.x + r * 0.4f, c.y + r * 0.4f, false);
        g.setGradientFill (cap);
        g.fillEllipse (c.x - r * 0.45f, c.y - r * 0.45f, r * 0.9f, r * 0.9f);

        g.setColour (juce::Colour (0xFFF2EAD6));
        g.drawLine (juce::Line<float> (polar (c, r * 0.5f, angle), polar (c, r * 1.4f, angle)), juce::jmax (2.0f, r * 0.13f));
    }

    /** A selector: the position names round a chicken-head knob, the chosen one lit. The
        names sit clear of the pointer's reach in every position. */
    void paintSelector (juce::Graphics& g, juce::Point<float> c, float knobRadius, float labelRadius,
                        const juce::StringArray& labels, int selected, float firstAngle, float lastAngle)
    {
        const auto count = labels.size();
        g.setFont (Artwork::condensed (Artwork::smallestText));

        for (int i = 0; i < count; ++i)
        {
            const auto a = firstAngle + (lastAngle - firstAngle) * (float) i / (float) juce::jmax (1, count - 1);
            const auto p = polar (c, labelRadius, a);
            const auto lit = (i == selected);
            const juce::Rectangle<float> box (p.x - 20.0f, p.y - 8.0f, 40.0f, 16.0f);

            if (lit)
            {
                g.setColour (juce::Colour (0x40FFB040));
                g.fillRoundedRectangle (box.withSizeKeepingCentre (g.getCurrentFont().getStringWidthFloat (labels[i]) + 8.0f, 16.0f), 4.0f);
            }

            g.setColour (lit ? juce::Colour (0xFFFFE6A8) : juce::Colour (0xFFA89A80));
            g.drawText (labels[i], box, juce::Justification::centred, false);

            // A dot on the dial for each position.
            const auto d = polar (c, knobRadius * 1.75f, a);
            g.setColour (lit ? juce::Colour (0xFFFFD080) : juce::Colour (0xFF6C5E4A));
            g.fillEllipse (d.x - 1.6f, d.y - 1.6f, 3.2f, 3.2f);
        }

        const auto a = firstAngle + (lastAngle - firstAngle) * (float) selected / (float) juce::jmax (1, count - 1);
        paintPointerKnob (g, c, knobRadius, a);
    }

    /** The swell pedal's track: a recessed slot in the panel with a scale beside it, so
        the thumb runs along something. */
    void paintSwellTrack (juce::Graphics& g, float w, float h, float thumbHeight)
    {
        const auto travelTop = thumbHeight * 0.5f, travelBottom = h - thumbHeight * 0.5f;
        const juce::Rectangle<float> slot (w * 0.5f - 4.0f, travelTop - 6.0f, 8.0f, travelBottom - travelTop + 12.0f);

        g.setColour (juce::Colour (0xFF000000));
        g.fillRoundedRectangle (slot, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x60000000), slot.getX(), 0.0f,
                                                 juce::Colour (0x30FFFFFF), slot.getRight(), 0.0f, false));
        g.drawRoundedRectangle (slot.expanded (1.0f), 5.0f, 1.5f);

        // Scale: eleven marks, the loudest at the top, a longer one every fifth.
        for (int i = 0; i <= 10; ++i)
        {
            const auto y = travelTop + (travelBottom - travelTop) * (float) i / 10.0f;
            const auto len = (i % 5 == 0) ? 10.0f : 6.0f;
            g.setColour (juce::Colour (i % 5 == 0 ? 0xFFB8A888 : 0xFF7A6C58));
            g.fillRect (slot.getX() - 4.0f - len, y - 0.75f, len, 1.5f);
            g.fillRect (slot.getRight() + 4.0f, y - 0.75f, len, 1.5f);
        }
    }

    void paintFaderThumb (juce::Graphics& g, float w, float h)
    {
        g.setColour (juce::Colour (0x80000000));
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 2.0f, 3.0f);
        g.setGradientFill (Artwork::chrome ({ 0.0f, 0.0f }, { 0.0f, h - 2.0f }));
        g.fillRoundedRectangle (1.0f, 0.0f, w - 2.0f, h - 3.0f, 3.0f);
        g.setColour (juce::Colour (0xFF3A3A3A));
        g.drawRoundedRectangle (1.5f, 0.5f, w - 3.0f, h - 4.0f, 3.0f, 1.0f);

        for (int i = -2; i <= 2; ++i)
        {
            const auto y = (h - 3.0f) * 0.5f + (float) i * 3.0f;
            g.setColour (i == 0 ? juce::Colour (0xFF101010) : juce::Colour (0x60000000));
            g.fillRect (4.0f, y, w - 8.0f, i == 0 ? 2.0f : 1.0f);
        }
    }

    /** A red jewel lamp in a chrome bezel. Lit, it glows past its bezel. */
    void paintLamp (juce::Graphics& g, float size, bool on)
    {
        const juce::Point<float> c (size * 0.5f, size * 0.5f);
        const auto r = size * 0.27f;

        if (on)
        {
            juce::ColourGradient halo (juce::Colour (0xC0FF4020), c.x, c.y, juce::Colour (0x00FF2000), c.x + size * 0.5f, c.y, true);
            g.setGradientFill (halo);
            g.fillEllipse (0.0f, 0.0f, size, size);
        }

        g.setGradientFill (Artwork::chrome ({ c.x - r - 2.0f, c.y - r - 2.0f }, { c.x + r + 2.0f, c.y + r + 2.0f }));
        g.fillEllipse (c.x - r - 2.0f, c.y - r - 2.0f, 2.0f * r + 4.0f, 2.0f * r + 4.0f);

        if (on)
        {
            juce::ColourGradient lit (juce::Colour (0xFFFFF0D8), c.x - r * 0.2f, c.y - r * 0.2f,
                                      juce::Colour (0xFFFF2A10), c.x + r, c.y + r, true);
            lit.addColour (0.35, juce::Colour (0xFFFF8050));
            g.setGradientFill (lit);
        }
        else
        {
            juce::ColourGradient dark (juce::Colour (0xFF5A1C16), c.x - r * 0.3f, c.y - r * 0.3f,
                                       juce::Colour (0xFF1A0604), c.x + r, c.y + r, true);
            g.setGradientFill (dark);
        }

        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colour (on ? 0xC0FFFFFF : 0x60FFFFFF));
        g.fillEllipse (c.x - r * 0.55f, c.y - r * 0.65f, r * 0.55f, r * 0.4f);
    }

    /** The rotor seen from above: a round housing and a double horn turning in it. */
    void paintRotor (juce::Graphics& g, float size, float angle)
    {
        const juce::Point<float> c (size * 0.5f, size * 0.5f);
        const auto r = size * 0.46f;

        juce::ColourGradient housing (juce::Colour (0xFF3A2618), c.x, c.y - r, juce::Colour (0xFF120A06), c.x, c.y + r, false);
        g.setGradientFill (housing);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colour (0xFF9C7A46));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.5f);

        // Horn: a bell on one side, a dummy bell on the other.
        juce::Path horn;
        horn.addRectangle (-r * 0.08f, -r * 0.8f, r * 0.16f, r * 1.6f);
        horn.startNewSubPath (-r * 0.08f, -r * 0.62f);
        horn.lineTo (-r * 0.34f, -r * 0.9f);
        horn.lineTo (r * 0.34f, -r * 0.9f);
        horn.lineTo (r * 0.08f, -r * 0.62f);
        horn.closeSubPath();
        horn.addEllipse (-r * 0.16f, r * 0.6f, r * 0.32f, r * 0.26f);

        const auto place = juce::AffineTransform::rotation (angle).translated (c);
        g.setColour (juce::Colour (0xFFD8B878));
        g.fillPath (horn, place);
        g.setColour (juce::Colour (0xFF5A4020));
        g.strokePath (horn, juce::PathStrokeType (1.0f), place);

        g.setGradientFill (Artwork::chrome (c.translated (-4.0f, -4.0f), c.translated (4.0f, 4.0f)));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);

        // The bell's mouth glows a little, so the turning is easy to follow.
        const auto mouth = polar (c, r * 0.86f, angle);
        g.setColour (juce::Colour (0x90FFE6A8));
        g.fillEllipse (mouth.x - 3.0f, mouth.y - 3.0f, 6.0f, 6.0f);
    }

    void louvres (juce::Graphics& g, juce::Rectangle<float> area, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto y = area.getY() + (float) i * area.getHeight() / (float) count;
            g.setColour (juce::Colour (0xFF120904));
            g.fillRect (area.getX(), y, area.getWidth(), 2.5f);
            g.setColour (juce::Colour (0x30FFFFFF));
            g.fillRect (area.getX(), y + 2.5f, area.getWidth(), 0.8f);
        }
    }

    void grille (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour cloth, bool slats)
    {
        g.setColour (cloth);
        g.fillRect (area);

        if (slats)
        {
            g.setColour (juce::Colour (0xFF6A5A40));

            for (auto x = area.getX() + 2.0f; x < area.getRight(); x += 3.0f)
                g.drawLine (x, area.getY(), x, area.getBottom(), 0.7f);
        }
        else
        {
            // Woven cloth: a fine diagonal hatch.
            g.setColour (cloth.brighter (0.35f).withAlpha (0.5f));
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area.toNearestInt());

            for (auto x = area.getX() - area.getHeight(); x < area.getRight(); x += 3.0f)
                g.drawLine (x, area.getBottom(), x + area.getHeight(), area.getY(), 0.6f);
        }

        g.setColour (juce::Colour (0xFF0A0604));
        g.drawRect (area, 1.0f);
    }

    void woodBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour wood, int seed)
    {
        g.setColour (juce::Colour (0x90000000));
        g.fillRect (box.translated (2.0f, 2.0f));
        Artwork::fillWood (g, box, wood, seed);
        g.setColour (wood.brighter (0.5f).withAlpha (0.5f));
        g.drawLine (box.getX(), box.getY() + 0.5f, box.getRight(), box.getY() + 0.5f, 1.0f);
        g.setColour (juce::Colour (0xFF1A0C04));
        g.drawRect (box, 1.0f);
    }

    /** The four amplifiers, each with its own silhouette: the modern rotary cabinet (tall,
        louvred top and bottom), the vintage rotary (walnut, horn visible on top), the
        rotor unit in two compartments, and a plain cabinet without rotors (wide, cloth). */
    void paintCabinet (juce::Graphics& g, float w, float h, int slide)
    {
        static const char* const names[4] = { "ROTARY", "VINTAGE ROTARY", "TWIN ROTOR", "CABINET" };

        juce::ColourGradient back (juce::Colour (0xFF221C19), 0.0f, 0.0f, juce::Colour (0xFF0C0A09), 0.0f, h, false);
        g.setGradientFill (back);
        g.fillRect (0.0f, 0.0f, w, h);

        const auto cx = w * 0.5f;
        const auto floor = h - 24.0f;

        switch (slide)
        {
            case 0:
            {
                const juce::Rectangle<float> box (cx - 22.0f, 6.0f, 44.0f, floor - 6.0f);
                woodBox (g, box, juce::Colour (0xFF7A4626), 20);
                louvres (g, box.reduced (7.0f, 0.0f).withTrimmedTop (5.0f).withHeight (14.0f), 4);
                grille (g, { box.getX() + 7.0f, box.getBottom() - 24.0f, box.getWidth() - 14.0f, 18.0f }, juce::Colour (0xFF1A1410), true);
                break;
            }
            case 1:
            {
                const juce::Rectangle<float> box (cx - 26.0f, 20.0f, 52.0f, floor - 20.0f);

                // The horn above the cabinet: a bell pair on a shaft.
                g.setColour (juce::Colour (0xFFB08850));
                g.fillRect (cx - 1.5f, 6.0f, 3.0f, 14.0f);
                juce::Path horn;
                horn.startNewSubPath (cx - 24.0f, 8.0f);
                horn.lineTo (cx - 4.0f, 11.0f);
                horn.lineTo (cx - 4.0f, 13.0f);
                horn.lineTo (cx - 24.0f, 16.0f);
                horn.closeSubPath();
                horn.addRectangle (cx + 4.0f, 10.5f, 14.0f, 3.0f);
                g.setColour (juce::Colour (0xFFD8B070));
                g.fillPath (horn);
                g.setColour (juce::Colour (0xFF5A4020));
                g.strokePath (horn, juce::PathStrokeType (0.8f));

                woodBox (g, box, juce::Colour (0xFF4A2612), 21);
                louvres (g, box.reduced (8.0f, 0.0f).withTrimmedTop (6.0f).withHeight (10.0f), 3);
                grille (g, { box.getX() + 8.0f, box.getBottom() - 22.0f, box.getWidth() - 16.0f, 16.0f }, juce::Colour (0xFF2A2016), true);
                break;
            }
            case 2:
            {
                for (int side = 0; side < 2; ++side)
                {
                    const juce::Rectangle<float> box (cx - 44.0f + 46.0f * (float) side, 14.0f, 42.0f, floor - 14.0f);
                    woodBox (g, box, juce::Colour (0xFF6A4A2A), 22 + side);

                    // A round rotor port on each compartment.
                    const auto port = juce::Rectangle<float> (box.getCentreX() - 12.0f, box.getY() + 8.0f, 24.0f, 24.0f);
                    g.setColour (juce::Colour (0xFF100A06));
                    g.fillEllipse (port);
                    g.setColour (juce::Colour (0xFFB09060));
                    g.drawEllipse (port, 1.2f);
                    g.drawLine (port.getCentreX(), port.getY() + 3.0f, port.getCentreX(), port.getBottom() - 3.0f, 2.0f);
                }
                break;
            }
            default:
            {
                const juce::Rectangle<float> box (cx - 46.0f, 16.0f, 92.0f, floor - 16.0f);
                g.setColour (juce::Colour (0xFF8C8478));
                g.fillRoundedRectangle (cx - 14.0f, 10.0f, 28.0f, 6.0f, 2.0f);   // carrying handle
                woodBox (g, box, juce::Colour (0xFF2C2622), 24);
                grille (g, box.reduced (6.0f), juce::Colour (0xFF6C5A3C), false);
                break;
            }
        }

        g.setFont (Artwork::condensed (Artwork::smallestText));
        Artwork::embossedText (g, names[slide], { 0.0f, h - 21.0f, w, 17.0f }, juce::Colour (0xFFE8D8B0));
    }
}

namespace Artwork
{
    void drawKnobs (const juce::File& folder)
    {
        // 97 frames over 300 degrees of travel.
        save (verticalStrip (50, 50, 97, [] (juce::Graphics& g, int frame)
        {
            paintKnob (g, 50.0f, (-150.0f + 300.0f * (float) frame / 96.0f) * pi / 180.0f);
        }), folder, "knob.png");

        // Vibrato and chorus: six positions over 240 degrees.
        save (verticalStrip (120, 100, 6, [] (juce::Graphics& g, int frame)
        {
            paintSelector (g, { 60.0f, 56.0f }, 17.0f, 44.0f, { "V1", "C1", "V2", "C2", "V3", "C3" }, frame,
                           -2.0f * pi / 3.0f, 2.0f * pi / 3.0f);
        }), folder, "knob_vib.png");

        // Values 0, 0.5 and 1 of the rotary speed switch: slow, stop, fast.
        save (verticalStrip (120, 80, 3, [] (juce::Graphics& g, int frame)
        {
            paintSelector (g, { 60.0f, 54.0f }, 15.0f, 44.0f, { "SLOW", "STOP", "FAST" }, frame, -pi / 3.0f, pi / 3.0f);
        }), folder, "rot_switch.png");

        save (single (swellWidth, swellHeight, [] (juce::Graphics& g)
        {
            paintSwellTrack (g, (float) swellWidth, (float) swellHeight, 28.0f);
        }), folder, "swell_track.png");

        save (single (44, 28, [] (juce::Graphics& g) { paintFaderThumb (g, 44.0f, 28.0f); }), folder, "fader.png");

        save (verticalStrip (20, 20, 2, [] (juce::Graphics& g, int frame) { paintLamp (g, 20.0f, frame == 1); }),
              folder, "led.png");

        // 73 frames: frame 72 closes the turn on frame 0's picture.
        save (verticalStrip (56, 56, 73, [] (juce::Graphics& g, int frame)
        {
            paintRotor (g, 56.0f, 2.0f * pi * (float) frame / 72.0f);
        }), folder, "rot_anim.png");

        save (horizontalStrip (160, 90, 4, [] (juce::Graphics& g, int slide) { paintCabinet (g, 160.0f, 90.0f, slide); }),
              folder, "slide_amps.png");
    }
}
