// The backgrounds: the organ front of the main panel and the settings page.

#include "Artwork.h"

namespace
{
    void paintOrganFront (juce::Graphics& g)
    {
        constexpr float width = 1024.0f, height = 768.0f;

        // Walnut cabinet all round.
        Artwork::fillWood (g, { 0.0f, 0.0f, width, height }, juce::Colour (0xFF4A2A18), 7);

        // The control panel: black lacquer inset into the wood, with a brass pin line. It
        // runs on under the drawbar board (whose chrome rail at y = 509 is the one divider
        // between the two), so that neither its frame nor a second rail crosses the preset
        // keys that stand just above the board.
        const juce::Rectangle<float> panel (14.0f, 70.0f, width - 28.0f, 460.0f);
        g.setColour (juce::Colour (0xC0000000));
        g.fillRoundedRectangle (panel.translated (0.0f, 3.0f).expanded (2.0f), 8.0f);

        juce::ColourGradient lacquer (juce::Colour (0xFF221A16), 0.0f, panel.getY(),
                                      juce::Colour (0xFF0C0908), 0.0f, panel.getBottom(), false);
        g.setGradientFill (lacquer);
        g.fillRoundedRectangle (panel, 8.0f);

        g.setColour (juce::Colour (0xFF9C7A46).withAlpha (0.8f));
        g.drawRoundedRectangle (panel.reduced (5.0f), 6.0f, 1.0f);

        // A soft reflection along the top of the lacquer.
        juce::ColourGradient sheen (juce::Colour (0x18FFFFFF), 0.0f, panel.getY(),
                                    juce::Colour (0x00FFFFFF), 0.0f, panel.getY() + 60.0f, false);
        g.setGradientFill (sheen);
        g.fillRoundedRectangle (panel.withHeight (60.0f), 8.0f);

        // Top rail: the wood's front edge with a chrome strip under it.
        g.setGradientFill (Artwork::chrome ({ 0.0f, 60.0f }, { 0.0f, 66.0f }));
        g.fillRect (0.0f, 60.0f, width, 5.0f);

        // Screws in the corners of the panel.
        for (const auto& p : { juce::Point<float> (30.0f, 86.0f), { width - 30.0f, 86.0f },
                               { 30.0f, 494.0f }, { width - 30.0f, 494.0f } })
        {
            g.setGradientFill (Artwork::chrome (p.translated (-4.0f, -4.0f), p.translated (4.0f, 4.0f)));
            g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
            g.setColour (juce::Colour (0xFF3A3A3A));
            g.drawLine (p.x - 3.0f, p.y, p.x + 3.0f, p.y, 1.0f);
        }
    }

    void paintSettingsPage (juce::Graphics& g)
    {
        constexpr float width = 1024.0f, height = 768.0f;

        juce::ColourGradient back (juce::Colour (0xFF262120), 0.0f, 0.0f, juce::Colour (0xFF141211), 0.0f, height, false);
        g.setGradientFill (back);
        g.fillRect (0.0f, 0.0f, width, height);

        // A strip of wood behind the page title.
        Artwork::fillWood (g, { 0.0f, 0.0f, width, 50.0f }, juce::Colour (0xFF3E2414), 11);
        g.setGradientFill (Artwork::chrome ({ 0.0f, 50.0f }, { 0.0f, 54.0f }));
        g.fillRect (0.0f, 50.0f, width, 4.0f);

        g.setColour (juce::Colour (0xFF8C6A3C).withAlpha (0.35f));
        g.drawRoundedRectangle (8.0f, 62.0f, width - 16.0f, height - 70.0f, 6.0f, 1.0f);
    }
}

namespace Artwork
{
    void drawPanels (const juce::File& folder)
    {
        save (single (1024, 768, paintOrganFront), folder, "bg.png");
        save (single (1024, 768, paintSettingsPage), folder, "settings_bkg.png");
    }
}
