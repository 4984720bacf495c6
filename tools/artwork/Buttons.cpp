// Tabs (2 frames: up, down), push buttons (3 frames: off, pressed, lit), the preset
// keys, the favourite star (2 frames), the check mark and the menu icon.

#include "Artwork.h"

namespace
{
    /** A rocker tablet seen from the front; down shows its lower half pressed in. */
    void paintTab (juce::Graphics& g, float w, float h, const juce::String& text, juce::Colour body, bool down)
    {
        const juce::Rectangle<float> tab (2.0f, 2.0f, w - 4.0f, h - 4.0f);

        g.setColour (juce::Colour (0xA0000000));
        g.fillRoundedRectangle (tab.translated (0.0f, 2.0f), 4.0f);

        juce::ColourGradient face (down ? body.darker (0.45f) : body.brighter (0.25f), 0.0f, tab.getY(),
                                   down ? body.brighter (0.1f) : body.darker (0.35f), 0.0f, tab.getBottom(), false);
        face.addColour (0.5, down ? body.darker (0.15f) : body);
        g.setGradientFill (face);
        g.fillRoundedRectangle (tab, 4.0f);

        // The pivot line: the half that is pressed in lies in shade.
        g.setColour (juce::Colour (0x40000000));
        g.fillRect (tab.getX() + 2.0f, tab.getCentreY(), tab.getWidth() - 4.0f, 1.0f);

        g.setColour (body.darker (0.7f));
        g.drawRoundedRectangle (tab.reduced (0.5f), 4.0f, 1.0f);

        // One word per line, each fitted to the tablet's width.
        g.setColour (juce::Colour (0xFF1C1610));
        g.setFont (Artwork::font (9.0f, true));
        const auto words = juce::StringArray::fromTokens (text, " ", {});
        const auto lineHeight = 11.0f;
        auto y = tab.getCentreY() - lineHeight * (float) words.size() * 0.5f + (down ? 2.0f : 0.0f);

        for (const auto& word : words)
        {
            g.drawFittedText (word, juce::Rectangle<float> (tab.getX() + 2.0f, y, tab.getWidth() - 4.0f, lineHeight).toNearestInt(),
                              juce::Justification::centred, 1, 0.6f);
            y += lineHeight;
        }
    }

    /** A dark square push button; frame 1 pressed, frame 2 lit in amber. */
    void paintPush (juce::Graphics& g, float w, float h, const juce::String& text, int frame)
    {
        const bool pressed = frame == 1, lit = frame == 2;
        const juce::Rectangle<float> face (1.5f, 1.5f, w - 3.0f, h - 3.0f);

        g.setColour (juce::Colour (0xC0000000));
        g.fillRoundedRectangle (face.translated (0.0f, pressed ? 0.5f : 1.5f), 3.0f);

        const auto top = lit ? juce::Colour (0xFF4A3418) : juce::Colour (pressed ? 0xFF1C1A19 : 0xFF3C3835);
        const auto bottom = lit ? juce::Colour (0xFF2A1C0C) : juce::Colour (pressed ? 0xFF2A2725 : 0xFF161413);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, face.getY(), bottom, 0.0f, face.getBottom(), false));
        g.fillRoundedRectangle (face.translated (0.0f, pressed ? 1.0f : 0.0f), 3.0f);

        g.setColour (lit ? juce::Colour (0xFFE0A040) : juce::Colour (0xFF5A5550));
        g.drawRoundedRectangle (face.translated (0.0f, pressed ? 1.0f : 0.0f), 3.0f, 1.0f);

        if (lit)
        {
            // A lamp strip along the top edge.
            g.setColour (juce::Colour (0xFFFFB040));
            g.fillRoundedRectangle (face.getX() + 5.0f, face.getY() + 2.0f, face.getWidth() - 10.0f, 2.5f, 1.0f);
        }

        g.setFont (Artwork::font (juce::jmin (12.0f, h * 0.42f), true));
        g.setColour (lit ? juce::Colour (0xFFFFD080) : juce::Colour (0xFFE8E0D0));
        g.drawFittedText (text, face.reduced (3.0f, 2.0f).toNearestInt().translated (0, pressed ? 1 : 2),
                          juce::Justification::centred, 1, 0.7f);
    }

    /** A preset key: white or black, with a red dot when on. */
    void paintPresetKey (juce::Graphics& g, float w, float h, bool white, int frame)
    {
        const bool pressed = frame == 1, on = frame == 2;
        const auto body = white ? juce::Colour (0xFFEDE6D2) : juce::Colour (0xFF1A1816);
        const juce::Rectangle<float> key (2.0f, 1.0f, w - 4.0f, h - 3.0f);

        g.setColour (juce::Colour (0xB0000000));
        g.fillRoundedRectangle (key.translated (0.0f, 2.0f), 2.5f);

        const auto shiftedKey = key.translated (0.0f, pressed || on ? 1.0f : 0.0f);
        g.setGradientFill (juce::ColourGradient (body.brighter (white ? 0.1f : 0.3f), 0.0f, key.getY(),
                                                 body.darker (pressed ? 0.4f : 0.15f), 0.0f, key.getBottom(), false));
        g.fillRoundedRectangle (shiftedKey, 2.5f);
        g.setColour (white ? juce::Colour (0xFF8C8470) : juce::Colour (0xFF4A4642));
        g.drawRoundedRectangle (shiftedKey, 2.5f, 1.0f);

        const juce::Point<float> dot (w * 0.5f, shiftedKey.getBottom() - 7.0f);
        g.setColour (on ? juce::Colour (0xFFFF3020) : juce::Colour (0xFF502018));
        g.fillEllipse (dot.x - 2.5f, dot.y - 2.5f, 5.0f, 5.0f);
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
        struct Tab { const char* file; const char* text; juce::uint32 colour; };

        const Tab tabs[] = {
            { "tab_vol.png",     "VOL SOFT",      0xFFEDE6D2 },
            { "tab_vib_up.png",  "VIB UPPER",     0xFFF4F1EA },
            { "tab_vib_lo.png",  "VIB LOWER",     0xFFF4F1EA },
            { "tab_perc.png",    "PERC ON",       0xFFEDE6D2 },
            { "tab_pvol.png",    "PERC SOFT",     0xFFEDE6D2 },
            { "tab_pdec.png",    "PERC FAST",     0xFFEDE6D2 },
            { "tab_pharm.png",   "PERC 3RD",      0xFFEDE6D2 },
        };

        for (const auto& tab : tabs)
            save (verticalStrip (40, 80, 2, [&] (juce::Graphics& g, int frame)
            {
                paintTab (g, 40.0f, 80.0f, tab.text, juce::Colour (tab.colour), frame == 1);
            }), folder, tab.file);

        struct Push { const char* file; const char* text; };

        const Push pushes[] = {
            { "push_upper.png", "UPPER" },   { "push_lower.png", "LOWER" },  { "push_split.png", "SPLIT" },
            { "push_edit.png", "EDIT" },     { "push_files.png", "FILES" },  { "push_help.png", "HELP" },
            { "push_console.png", "CONSOLE" }, { "push_compact.png", "COMPACT" },
            { "push_settings.png", "SETUP" }, { "push_prev.png", "\u25C0" }, { "push_next.png", "\u25B6" },
            { "push_plusone.png", "+1" },    { "push_minone.png", "\u22121" }, { "push_zero.png", "0" },
            { "push_write.png", "WRITE" },
        };

        for (const auto& push : pushes)
            save (verticalStrip (56, 28, 3, [&] (juce::Graphics& g, int frame)
            {
                paintPush (g, 56.0f, 28.0f, juce::CharPointer_UTF8 (push.text), frame);
            }), folder, push.file);

        save (verticalStrip (28, 40, 3, [] (juce::Graphics& g, int frame) { paintPresetKey (g, 28.0f, 40.0f, true, frame); }),
              folder, "push_presetw.png");
        save (verticalStrip (28, 40, 3, [] (juce::Graphics& g, int frame) { paintPresetKey (g, 28.0f, 40.0f, false, frame); }),
              folder, "push_presetb.png");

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
