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

    /** A chicken-head pointer knob for the selector switches. */
    void paintPointerKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
    {
        g.setColour (juce::Colour (0x90000000));
        g.fillEllipse (c.x - r, c.y - r + 2.0f, 2.0f * r, 2.0f * r);

        juce::ColourGradient body (juce::Colour (0xFF3A3431), c.x, c.y - r, juce::Colour (0xFF0A0A0A), c.x, c.y + r, false);
        g.setGradientFill (body);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

        juce::Path head;
        head.startNewSubPath (0.0f, -r * 1.25f);
        head.lineTo (r * 0.38f, -r * 0.1f);
        head.lineTo (r * 0.3f, r * 0.75f);
        head.lineTo (-r * 0.3f, r * 0.75f);
        head.lineTo (-r * 0.38f, -r * 0.1f);
        head.closeSubPath();
        const auto place = juce::AffineTransform::rotation (angle).translated (c);

        g.setColour (juce::Colour (0xFF1C1A19));
        g.fillPath (head, place);
        g.setColour (juce::Colour (0xFF5E5854));
        g.strokePath (head, juce::PathStrokeType (1.0f), place);

        g.setColour (juce::Colour (0xFFF4EEDC));
        g.drawLine (juce::Line<float> (polar (c, r * 0.2f, angle), polar (c, r * 1.15f, angle)), 2.0f);
    }

    void paintSelector (juce::Graphics& g, float size, float centreY, const juce::StringArray& labels, int selected,
                        float firstAngle, float lastAngle, float labelRadius = 0.39f, float labelHeight = 0.13f)
    {
        const juce::Point<float> c (size * 0.5f, centreY);
        const auto count = labels.size();
        g.setFont (Artwork::font (size * labelHeight, true));

        for (int i = 0; i < count; ++i)
        {
            const auto a = firstAngle + (lastAngle - firstAngle) * (float) i / (float) juce::jmax (1, count - 1);
            const auto p = polar (c, size * labelRadius, a);
            const auto lit = (i == selected);
            g.setColour (lit ? juce::Colour (0xFFFFE6A8) : juce::Colour (0xFFB8A888));
            g.drawText (labels[i], juce::Rectangle<float> (p.x - size * 0.2f, p.y - size * 0.08f, size * 0.4f, size * 0.16f),
                        juce::Justification::centred, false);

            g.setColour (juce::Colour (0xFF8C7A60));
            g.drawLine (juce::Line<float> (polar (c, size * 0.25f, a), polar (c, size * 0.29f, a)), 1.2f);
        }

        const auto a = firstAngle + (lastAngle - firstAngle) * (float) selected / (float) juce::jmax (1, count - 1);
        paintPointerKnob (g, c, size * 0.2f, a);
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

    void paintLamp (juce::Graphics& g, float size, bool on)
    {
        const juce::Point<float> c (size * 0.5f, size * 0.5f);
        const auto r = size * 0.34f;

        g.setGradientFill (Artwork::chrome ({ 0.0f, 0.0f }, { size, size }));
        g.fillEllipse (c.x - r - 2.5f, c.y - r - 2.5f, 2.0f * r + 5.0f, 2.0f * r + 5.0f);

        if (on)
        {
            juce::ColourGradient glow (juce::Colour (0xFFFFD0B0), c.x - r * 0.3f, c.y - r * 0.3f,
                                       juce::Colour (0xFFD01808), c.x + r, c.y + r, true);
            g.setGradientFill (glow);
        }
        else
        {
            juce::ColourGradient dark (juce::Colour (0xFF7A2A20), c.x - r * 0.3f, c.y - r * 0.3f,
                                       juce::Colour (0xFF2A0804), c.x + r, c.y + r, true);
            g.setGradientFill (dark);
        }

        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colour (0x90FFFFFF));
        g.fillEllipse (c.x - r * 0.55f, c.y - r * 0.6f, r * 0.5f, r * 0.35f);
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

    void paintCabinet (juce::Graphics& g, float w, float h, int slide)
    {
        static const char* const names[4] = { "ROTARY", "CLASSIC ROTARY", "TWIN ROTOR", "STATIC CABINET" };

        juce::ColourGradient back (juce::Colour (0xFF1E1816), 0.0f, 0.0f, juce::Colour (0xFF0C0A09), 0.0f, h, false);
        g.setGradientFill (back);
        g.fillRect (0.0f, 0.0f, w, h);

        // The cabinet: wood box with louvres (none on the static cabinet) and a grille.
        const juce::Rectangle<float> box (w * 0.5f - 26.0f, 8.0f, 52.0f, h - 30.0f);
        Artwork::fillWood (g, box, juce::Colour (0xFF6A3C20), 20 + slide);
        g.setColour (juce::Colour (0xFF2A160A));
        g.drawRect (box, 1.0f);

        if (slide != 3)
        {
            const int louvres = slide == 2 ? 2 : 4;

            for (int i = 0; i < louvres; ++i)
            {
                const auto y = box.getY() + 6.0f + (float) i * 5.0f;
                g.setColour (juce::Colour (0xFF140A04));
                g.fillRect (box.getX() + 8.0f, y, box.getWidth() - 16.0f, 2.5f);
            }
        }

        const juce::Rectangle<float> grille (box.getX() + 8.0f, box.getBottom() - 26.0f, box.getWidth() - 16.0f, 20.0f);
        g.setColour (juce::Colour (0xFF1A1410));
        g.fillRect (grille);
        g.setColour (juce::Colour (0xFF6A5A40));

        for (auto x = grille.getX() + 2.0f; x < grille.getRight(); x += 3.0f)
            g.drawLine (x, grille.getY(), x, grille.getBottom(), 0.6f);

        g.setFont (Artwork::font (11.0f, true));
        Artwork::embossedText (g, names[slide], { 0.0f, h - 20.0f, w, 16.0f }, juce::Colour (0xFFE8D8B0));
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

        save (verticalStrip (96, 96, 6, [] (juce::Graphics& g, int frame)
        {
            paintSelector (g, 96.0f, 54.0f, { "V1", "C1", "V2", "C2", "V3", "C3" }, frame, -1.9f, 1.9f);
        }), folder, "knob_vib.png");

        // Values 0, 0.5 and 1 of the rotary speed switch: slow, stop, fast.
        save (verticalStrip (96, 64, 3, [] (juce::Graphics& g, int frame)
        {
            paintSelector (g, 96.0f, 42.0f, { "SLOW", "STOP", "FAST" }, frame, -1.25f, 1.25f, 0.34f, 0.11f);
        }), folder, "rot_switch.png");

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
