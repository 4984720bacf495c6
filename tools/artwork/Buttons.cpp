// Tabs (2 frames: up, down), push buttons (3 frames: off, pressed, lit), the preset
// keys, the favourite star (2 frames), the check mark and the menu icon.

#include "Artwork.h"

namespace
{
    /** One ivory for every tablet, so the row reads as one set. */
    const juce::Colour tabIvory (0xFFEDE4CE);

    /** A tablet seen from the front, lit from the top left. Up (off) stands proud with its
        full face in the light and a shadow under it; down (on) is tipped in: the face
        drops, its top edge falls into shade and the dark recess shows above it. */
    void paintTab (juce::Graphics& g, float w, float h, const juce::String& line1, const juce::String& line2, bool down)
    {
        // The recess in the panel that the tablet sits in.
        const juce::Rectangle<float> recess (1.0f, 1.0f, w - 2.0f, h - 2.0f);
        g.setColour (juce::Colour (0xFF050403));
        g.fillRoundedRectangle (recess, 5.0f);
        g.setColour (juce::Colour (0xFF3A3028));
        g.drawRoundedRectangle (recess.reduced (0.5f), 5.0f, 1.0f);

        const auto face = down ? juce::Rectangle<float> (3.0f, 13.0f, w - 6.0f, h - 16.0f)
                               : juce::Rectangle<float> (3.0f, 3.0f, w - 6.0f, h - 12.0f);

        if (! down)
        {
            // Cast shadow down and to the right, away from the light.
            g.setColour (juce::Colour (0xB0000000));
            g.fillRoundedRectangle (face.translated (1.5f, 6.0f), 4.0f);
        }

        juce::ColourGradient body (down ? tabIvory.darker (0.55f) : tabIvory.brighter (0.35f), face.getX(), face.getY(),
                                   down ? tabIvory.darker (0.05f) : tabIvory.darker (0.18f), face.getX(), face.getBottom(), false);
        body.addColour (0.3, down ? tabIvory.darker (0.25f) : tabIvory);
        g.setGradientFill (body);
        g.fillRoundedRectangle (face, 4.0f);

        // The light edge on the upper left of a standing tablet.
        if (! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.75f));
            g.drawLine (face.getX() + 3.0f, face.getY() + 1.2f, face.getRight() - 4.0f, face.getY() + 1.2f, 1.2f);
            g.drawLine (face.getX() + 1.2f, face.getY() + 3.0f, face.getX() + 1.2f, face.getBottom() - 4.0f, 0.8f);
        }

        g.setColour (tabIvory.darker (1.4f));
        g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);

        g.setFont (Artwork::condensed (Artwork::smallestText));
        g.setColour (juce::Colour (down ? 0xFF2A2018 : 0xFF1C1610));
        const auto textTop = face.getY() + 10.0f;
        g.drawText (line1, juce::Rectangle<float> (face.getX(), textTop, face.getWidth(), 15.0f), juce::Justification::centred, false);
        g.drawText (line2, juce::Rectangle<float> (face.getX(), textTop + 16.0f, face.getWidth(), 15.0f), juce::Justification::centred, false);
    }

    /** A dark push button; frame 1 pressed, frame 2 lit in amber. */
    void paintPush (juce::Graphics& g, float w, float h, const juce::String& text, int frame)
    {
        const bool pressed = frame == 1, lit = frame == 2;
        const juce::Rectangle<float> face (1.5f, 1.5f, w - 3.0f, h - 4.0f);
        const auto shown = face.translated (0.0f, pressed ? 1.5f : 0.0f);

        g.setColour (juce::Colour (0xC0000000));
        g.fillRoundedRectangle (face.translated (0.5f, 2.0f), 3.0f);

        const auto top = lit ? juce::Colour (0xFF5A3E1A) : juce::Colour (pressed ? 0xFF1C1A19 : 0xFF423D39);
        const auto bottom = lit ? juce::Colour (0xFF2E1E0C) : juce::Colour (pressed ? 0xFF2A2725 : 0xFF181615);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, shown.getY(), bottom, 0.0f, shown.getBottom(), false));
        g.fillRoundedRectangle (shown, 3.0f);

        g.setColour (lit ? juce::Colour (0xFFE8A848) : juce::Colour (0xFF5E5852));
        g.drawRoundedRectangle (shown, 3.0f, 1.0f);

        if (lit)
        {
            // The lamp behind the legend: a warm glow in the middle of the face.
            juce::ColourGradient glow (juce::Colour (0x60FFB040), shown.getCentreX(), shown.getCentreY(),
                                       juce::Colour (0x00FFB040), shown.getRight(), shown.getCentreY(), true);
            g.setGradientFill (glow);
            g.fillRoundedRectangle (shown.reduced (1.0f), 3.0f);
        }

        g.setFont (Artwork::condensed (juce::jmax (Artwork::smallestText, juce::jmin (15.0f, h * 0.5f))));
        g.setColour (lit ? juce::Colour (0xFFFFE0A0) : juce::Colour (0xFFE8E0D0));
        g.drawText (text, shown, juce::Justification::centred, false);
    }

    /** A preset key, ivory or black; lit with an amber lamp along its top when on. The
        lower part stays plain: the editor lays the preset's registration over it. */
    void paintPresetKey (juce::Graphics& g, float w, float h, bool ivory, int frame)
    {
        const bool pressed = frame == 1, on = frame == 2;
        const auto body = ivory ? tabIvory : juce::Colour (0xFF1C1A18);
        const juce::Rectangle<float> key (1.5f, 1.0f, w - 3.0f, h - 4.0f);
        const auto shown = key.translated (0.0f, pressed || on ? 1.5f : 0.0f);

        g.setColour (juce::Colour (0xB0000000));
        g.fillRoundedRectangle (key.translated (0.5f, 2.5f), 2.5f);

        g.setGradientFill (juce::ColourGradient (body.brighter (ivory ? 0.2f : 0.35f), shown.getX(), shown.getY(),
                                                 body.darker (pressed ? 0.45f : 0.15f), shown.getX(), shown.getBottom(), false));
        g.fillRoundedRectangle (shown, 2.5f);
        g.setColour (ivory ? juce::Colour (0xFF7C7462) : juce::Colour (0xFF56504A));
        g.drawRoundedRectangle (shown, 2.5f, 1.0f);

        const juce::Rectangle<float> lamp (shown.getX() + 4.0f, shown.getY() + 4.0f, shown.getWidth() - 8.0f, 6.0f);

        if (on)
        {
            g.setColour (juce::Colour (0x70FFA030));
            g.fillRoundedRectangle (lamp.expanded (2.0f), 3.0f);
            g.setColour (juce::Colour (0xFFFFB848));
            g.fillRoundedRectangle (lamp, 2.0f);
        }
        else
        {
            g.setColour (ivory ? juce::Colour (0xFFB8AE98) : juce::Colour (0xFF3A2E22));
            g.fillRoundedRectangle (lamp, 2.0f);
        }

        // The dark keys (presets 1 to 9) show their stored registration at the foot, as
        // nine small bars the editor draws from y = 40: a recessed window there makes them
        // read as a display of the key, not as marks on it.
        if (! ivory)
        {
            const juce::Rectangle<float> window (shown.getX() + 1.0f, 39.0f + (pressed || on ? 1.5f : 0.0f),
                                                 shown.getWidth() - 2.0f, shown.getBottom() - 40.5f - (pressed || on ? 1.5f : 0.0f));
            g.setColour (juce::Colour (0xFF070605));
            g.fillRoundedRectangle (window, 1.5f);
            g.setColour (juce::Colour (0xFF4A423A));
            g.drawRoundedRectangle (window, 1.5f, 0.75f);
        }
    }

    juce::Path starPath (juce::Point<float> c, float outer, float inner)
    {
        juce::Path star;
        star.addStar (c, 5, inner, outer, 0.0f);
        return star;
    }
}

namespace Artwork
{
    void drawButtons (const juce::File& folder)
    {
        // Frame 1 is the tablet down. The two vibrato tablets run reversed in the layout
        // (their switch is on with the strip's first frame), so their strips start down.
        struct Tab { const char* file; const char* line1; const char* line2; bool reversed; };

        const Tab tabs[] = {
            { "tab_vol.png",    "VOLUME", "NORMAL", false },
            { "tab_vib_up.png", "VIB",    "UPPER",  true },
            { "tab_vib_lo.png", "VIB",    "LOWER",  true },
            { "tab_perc.png",   "PERC",   "ON",     false },
            { "tab_pvol.png",   "PERC",   "SOFT",   false },
            { "tab_pdec.png",   "PERC",   "FAST",   false },
            { "tab_pharm.png",  "PERC",   "THIRD",  false },
        };

        for (const auto& tab : tabs)
            save (verticalStrip (tabWidth, tabHeight, 2, [&] (juce::Graphics& g, int frame)
            {
                paintTab (g, (float) tabWidth, (float) tabHeight, tab.line1, tab.line2, (frame == 1) != tab.reversed);
            }), folder, tab.file);

        struct Push { const char* file; const char* text; int w, h; };

        const Push pushes[] = {
            { "push_upper.png", "UPPER", 68, 32 },     { "push_lower.png", "LOWER", 68, 32 },
            { "push_console.png", "CONSOLE", 68, 32 }, { "push_compact.png", "COMPACT", 68, 32 },
            { "push_edit.png", "EDIT", 68, 32 },       { "push_files.png", "FILES", 68, 32 },
            { "push_help.png", "HELP", 68, 32 },       { "push_settings.png", "SETUP", 68, 32 },
            { "push_write.png", "WRITE", 68, 32 },     { "push_split.png", "SPLIT", 60, 32 },
            { "push_prev.png", "\u25C0", 40, 32 },     { "push_next.png", "\u25B6", 40, 32 },
            { "push_plusone.png", "+1", 40, 28 },      { "push_minone.png", "\u22121", 40, 28 },
            { "push_zero.png", "0", 40, 28 },
        };

        for (const auto& push : pushes)
            save (verticalStrip (push.w, push.h, 3, [&] (juce::Graphics& g, int frame)
            {
                paintPush (g, (float) push.w, (float) push.h, juce::CharPointer_UTF8 (push.text), frame);
            }), folder, push.file);

        save (verticalStrip (presetKeyWidth, presetKeyHeight, 3, [] (juce::Graphics& g, int frame)
        {
            paintPresetKey (g, (float) presetKeyWidth, (float) presetKeyHeight, true, frame);
        }), folder, "push_presetw.png");
        save (verticalStrip (presetKeyWidth, presetKeyHeight, 3, [] (juce::Graphics& g, int frame)
        {
            paintPresetKey (g, (float) presetKeyWidth, (float) presetKeyHeight, false, frame);
        }), folder, "push_presetb.png");

        save (verticalStrip (32, 32, 2, [] (juce::Graphics& g, int frame)
        {
            const auto star = starPath ({ 16.0f, 17.0f }, 14.0f, 6.0f);

            if (frame == 1)
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFE070), 16.0f, 3.0f,
                                                         juce::Colour (0xFFD09010), 16.0f, 30.0f, false));
                g.fillPath (star);
            }

            g.setColour (frame == 1 ? juce::Colour (0xFF805A08) : juce::Colour (0xFFA0A0A0));
            g.strokePath (star, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved));
        }), folder, "star.png");

        // The MIDI map table's check box: frame 0 an empty box, frame 1 ticked.
        save (verticalStrip (32, 32, 2, [] (juce::Graphics& g, int frame)
        {
            g.setColour (juce::Colour (0xFF808080));
            g.drawRoundedRectangle (5.0f, 5.0f, 22.0f, 22.0f, 3.0f, 1.5f);

            if (frame == 1)
            {
                juce::Path tick;
                tick.startNewSubPath (8.0f, 16.0f);
                tick.lineTo (14.0f, 22.0f);
                tick.lineTo (25.0f, 9.0f);
                g.setColour (juce::Colour (0xFF40D060));
                g.strokePath (tick, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }), folder, "checkmark.png");

        save (single (48, 48, [] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);

            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (8.0f, 12.0f + 11.0f * (float) i, 32.0f, 4.0f, 2.0f);
        }), folder, "menu.png");
    }
}
