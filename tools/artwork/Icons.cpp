// Flat icons, white ("_w") or black ("_b"), drawn on a 100 x 100 grid and scaled to the
// size in their names.

#include "Artwork.h"

namespace
{
    using IconPainter = std::function<void (juce::Graphics&)>;

    // Builds the stroke used for every stroked shape here. Curved joints and rounded caps keep
    // line ends and corners round. Widths are in grid units and are scaled along with the
    // geometry.
    juce::PathStrokeType stroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    // Renders one square icon of `size` pixels and saves it under `name` in `folder`. Each painter
    // draws in a 100-unit grid whatever its output size.
    void icon (const juce::File& folder, const juce::String& name, int size, juce::Colour colour, const IconPainter& paint)
    {
        Artwork::save (Artwork::single (size, size, [&] (juce::Graphics& g)
        {
            // Adding the scale before the colour and the painter means every coordinate and stroke
            // width the painter uses is in grid units. At 64 px the factor is 0.64, so an 8-unit
            // stroke comes out 5.12 px wide.
            g.addTransform (juce::AffineTransform::scale ((float) size / 100.0f));
            g.setColour (colour);
            paint (g);
        }), folder, name);
    }

    // Turns `text` into a filled path and centres it by its ink bounds rather than by font
    // metrics. A single glyph such as "?" therefore sits visually centred whatever its ascent or
    // descent.
    juce::Path textPath (const juce::String& text, float height, juce::Point<float> centre)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (Artwork::font (height, true), text, 0.0f, 0.0f);
        juce::Path p;
        glyphs.createPath (p);
        const auto b = p.getBounds();
        // Moves the bounds' centre onto `centre`. If the glyphs' bounds were centred at (17, -22)
        // and `centre` is (50, 51), the translation is (33, 73).
        p.applyTransform (juce::AffineTransform::translation (centre.x - b.getCentreX(), centre.y - b.getCentreY()));
        return p;
    }

    // Strokes a shaft from `from` to `to`, then a separate open head of two 16-unit barbs meeting
    // at `to`.
    void arrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width)
    {
        juce::Path p;
        p.startNewSubPath (from);
        p.lineTo (to);
        g.strokePath (p, stroke (width));

        // The angle counts clockwise from straight up, the same convention
        // `getPointOnCircumference` uses. Take an upward arrow ending at (50, 14): the angle is 0,
        // and ±3.9 radians put the barb ends near (39, 25.6) and (61, 25.6), so both point back
        // along the shaft.
        const auto angle = from.getAngleToPoint (to);
        juce::Path head;
        head.startNewSubPath (to.getPointOnCircumference (16.0f, angle + 3.9f));
        head.lineTo (to);
        head.lineTo (to.getPointOnCircumference (16.0f, angle - 3.9f));
        g.strokePath (head, stroke (width));
    }

    // Three overlapping circles plus a rounded rectangle that fills the gap along the bottom edge,
    // which ends at y = 74. The default non-zero winding unions them into one filled shape.
    juce::Path cloud()
    {
        juce::Path p;
        p.addEllipse (14.0f, 42.0f, 32.0f, 32.0f);
        p.addEllipse (30.0f, 24.0f, 40.0f, 40.0f);
        p.addEllipse (54.0f, 40.0f, 32.0f, 32.0f);
        p.addRoundedRectangle (30.0f, 52.0f, 40.0f, 22.0f, 4.0f);
        return p;
    }

    // The lid bar and the handle are filled directly. The body and its three slots share one path
    // so the slots can be cut out of it.
    void trash (juce::Graphics& g)
    {
        g.fillRoundedRectangle (20.0f, 20.0f, 60.0f, 8.0f, 3.0f);
        g.fillRoundedRectangle (40.0f, 12.0f, 20.0f, 10.0f, 3.0f);
        juce::Path bin;
        bin.startNewSubPath (26.0f, 32.0f);
        bin.lineTo (74.0f, 32.0f);
        bin.lineTo (69.0f, 88.0f);
        bin.lineTo (31.0f, 88.0f);
        bin.closeSubPath();

        for (int i = 0; i < 3; ++i)
            bin.addRectangle (37.0f + 11.0f * (float) i, 40.0f, 4.0f, 40.0f);

        // Even-odd filling turns the three slot rectangles into holes. This works because each
        // slot (x 37–41, 48–52, 59–63, y 40–80) lies wholly inside the trapezoid.
        bin.setUsingNonZeroWinding (false);
        g.fillPath (bin);
    }

    // An open three-sided tray, with a vertical arrow whose head sits at y 14 for `up` and at y
    // 66, just above the tray floor, otherwise.
    void trayArrow (juce::Graphics& g, bool up)
    {
        juce::Path tray;
        tray.startNewSubPath (16.0f, 60.0f);
        tray.lineTo (16.0f, 84.0f);
        tray.lineTo (84.0f, 84.0f);
        tray.lineTo (84.0f, 60.0f);
        g.strokePath (tray, stroke (8.0f));
        arrow (g, { 50.0f, up ? 66.0f : 14.0f }, { 50.0f, up ? 14.0f : 66.0f }, 8.0f);
    }
}

namespace Artwork
{
    void drawIcons (const juce::File& folder)
    {
        const auto white = juce::Colours::white, black = juce::Colour (0xFF000000);

        // A ring plus two 48 × 8 bars whose centres both fall on (50, 50).
        icon (folder, "add_w64.png", 64, white, [] (juce::Graphics& g)
        {
            g.drawEllipse (8.0f, 8.0f, 84.0f, 84.0f, 7.0f);
            g.fillRoundedRectangle (46.0f, 26.0f, 8.0f, 48.0f, 3.0f);
            g.fillRoundedRectangle (26.0f, 46.0f, 48.0f, 8.0f, 3.0f);
        });

        // The same trash painter serves two file names at two sizes.
        icon (folder, "del_w64.png", 64, white, trash);
        icon (folder, "delete_w128.png", 128, white, trash);

        icon (folder, "cancel_w128.png", 128, white, [] (juce::Graphics& g)
        {
            g.drawEllipse (8.0f, 8.0f, 84.0f, 84.0f, 7.0f);
            g.drawLine (33.0f, 33.0f, 67.0f, 67.0f, 8.0f);
            g.drawLine (67.0f, 33.0f, 33.0f, 67.0f, 8.0f);
        });

        // The two chevrons mirror each other about x = 50: tip 30 ↔ 70, back 64 ↔ 36.
        for (const bool left : { true, false })
            icon (folder, left ? "arrow_left_w128.png" : "arrow_right_w128.png", 128, white, [left] (juce::Graphics& g)
            {
                juce::Path chevron;
                const float tip = left ? 30.0f : 70.0f, back = left ? 64.0f : 36.0f;
                chevron.startNewSubPath (back, 18.0f);
                chevron.lineTo (tip, 50.0f);
                chevron.lineTo (back, 82.0f);
                g.strokePath (chevron, stroke (11.0f));
            });

        // The lens is centred at (40, 40) with radius 26. The handle starts at (59, 59), close to
        // the rim point at 45° (about 58.4, 58.4).
        icon (folder, "search_w256.png", 256, white, [] (juce::Graphics& g)
        {
            g.drawEllipse (14.0f, 14.0f, 52.0f, 52.0f, 8.0f);
            g.drawLine (59.0f, 59.0f, 86.0f, 86.0f, 11.0f);
        });

        icon (folder, "text_w256.png", 256, white, [] (juce::Graphics& g)
        {
            g.fillRect (14.0f, 14.0f, 40.0f, 8.0f);
            g.fillRect (30.0f, 14.0f, 8.0f, 40.0f);

            // Four text lines at y 62, 70, 78 and 86, alternating between 72 and 56 units wide.
            for (int i = 0; i < 4; ++i)
                g.fillRoundedRectangle (14.0f, 62.0f + 8.0f * (float) i - (i == 0 ? 0.0f : 0.0f), i % 2 == 0 ? 72.0f : 56.0f, 4.0f, 2.0f);

            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (62.0f, 18.0f + 12.0f * (float) i, 24.0f, 4.0f, 2.0f);
        });

        icon (folder, "keyboard_w128.png", 128, white, [] (juce::Graphics& g)
        {
            g.drawRoundedRectangle (8.0f, 22.0f, 84.0f, 56.0f, 4.0f, 5.0f);

            // Six dividers at x = 8 + 12·i split the 84-unit body into seven 12-unit white keys.
            for (int i = 1; i < 7; ++i)
                g.fillRect (8.0f + 12.0f * (float) i - 1.0f, 22.0f, 2.5f, 56.0f);

            // Each black key is 8 units wide and centred on a divider. Leaving out divider 3 gives
            // the two-and-three grouping.
            for (const int i : { 1, 2, 4, 5, 6 })
                g.fillRect (8.0f + 12.0f * (float) i - 4.0f, 22.0f, 8.0f, 32.0f);
        });

        // The cloud is filled white and the arrow drawn over it in dark grey. The up arrow runs
        // from y 72 to 44, and the down arrow from y 40 to 72, ending just above the cloud's
        // bottom at 74.
        for (const bool up : { true, false })
            icon (folder, up ? "cloud_up_w128.png" : "cloud_dn_w128.png", 128, white, [up] (juce::Graphics& g)
            {
                g.fillPath (cloud());
                g.setColour (juce::Colour (0xFF202020));
                arrow (g, { 50.0f, up ? 72.0f : 40.0f }, { 50.0f, up ? 44.0f : 72.0f }, 7.0f);
            });

        icon (folder, "upload_w128.png", 128, white, [] (juce::Graphics& g) { trayArrow (g, true); });
        icon (folder, "download_w128.png", 128, white, [] (juce::Graphics& g) { trayArrow (g, false); });

        // The roof is an open stroked polyline. The walls and door share one path so the door can
        // be cut out.
        icon (folder, "icon_home_w128.png", 128, white, [] (juce::Graphics& g)
        {
            juce::Path roof;
            roof.startNewSubPath (10.0f, 50.0f);
            roof.lineTo (50.0f, 14.0f);
            roof.lineTo (90.0f, 50.0f);
            g.strokePath (roof, stroke (8.0f));

            juce::Path house;
            house.addRectangle (24.0f, 46.0f, 52.0f, 40.0f);
            house.addRectangle (43.0f, 62.0f, 14.0f, 24.0f);
            // Even-odd filling makes the door rectangle, which lies inside the walls, a
            // transparent hole.
            house.setUsingNonZeroWinding (false);
            g.fillPath (house);
        });

        icon (folder, "icon_help_w128.png", 128, white, [] (juce::Graphics& g)
        {
            g.drawEllipse (8.0f, 8.0f, 84.0f, 84.0f, 7.0f);
            // The "?" is 62 units tall, centred one unit below the ring's centre.
            g.fillPath (textPath ("?", 62.0f, { 50.0f, 51.0f }));
        });

        icon (folder, "icon_info_fill_w256.png", 256, white, [] (juce::Graphics& g)
        {
            juce::Path p;
            p.addEllipse (6.0f, 6.0f, 88.0f, 88.0f);
            p.addEllipse (44.0f, 20.0f, 12.0f, 12.0f);
            p.addRoundedRectangle (44.0f, 40.0f, 12.0f, 40.0f, 3.0f);
            // Even-odd filling punches the dot and the bar out of the disc, so the "i" shows as
            // transparent.
            p.setUsingNonZeroWinding (false);
            g.fillPath (p);
        });

        icon (folder, "icon_dice_w128.png", 128, white, [] (juce::Graphics& g)
        {
            juce::Path p;
            p.addRoundedRectangle (12.0f, 12.0f, 76.0f, 76.0f, 14.0f);

            for (const auto& pip : { juce::Point<float> (30.0f, 30.0f), { 70.0f, 30.0f }, { 50.0f, 50.0f },
                                     { 30.0f, 70.0f }, { 70.0f, 70.0f } })
                p.addEllipse (pip.x - 7.0f, pip.y - 7.0f, 14.0f, 14.0f);

            // The five pips, at the corners and centre, become holes in the rounded square.
            p.setUsingNonZeroWinding (false);
            g.fillPath (p);
        });

        icon (folder, "icon_eject_b128.png", 128, black, [] (juce::Graphics& g)
        {
            juce::Path p;
            p.addTriangle (50.0f, 16.0f, 86.0f, 58.0f, 14.0f, 58.0f);
            g.fillPath (p);
            g.fillRoundedRectangle (14.0f, 68.0f, 72.0f, 12.0f, 3.0f);
        });

        icon (folder, "icon_rewind_b128.png", 128, black, [] (juce::Graphics& g)
        {
            juce::Path p;
            // Two left-pointing triangles. The second one's tip at x = 50 touches the first one's
            // base.
            p.addTriangle (50.0f, 20.0f, 50.0f, 80.0f, 12.0f, 50.0f);
            p.addTriangle (88.0f, 20.0f, 88.0f, 80.0f, 50.0f, 50.0f);
            g.fillPath (p);
        });

        // One triangle painter is emitted twice: black at 128 px and white at 64 px. Each tuple
        // supplies the name, size and colour that `icon` receives.
        for (const auto& [name, size, colour] : { std::tuple<const char*, int, juce::Colour> { "icon_play_b128.png", 128, black },
                                                  { "icon_play_w64.png", 64, white } })
            icon (folder, name, size, colour, [] (juce::Graphics& g)
            {
                juce::Path p;
                p.addTriangle (24.0f, 14.0f, 24.0f, 86.0f, 84.0f, 50.0f);
                g.fillPath (p);
            });

        // Two note heads with stems on their right edges. The quadrilateral beam joins the stem
        // tops, (38, 20) to (82, 12), and is 12 units thick.
        icon (folder, "icon_player_w128.png", 128, white, [] (juce::Graphics& g)
        {
            g.fillEllipse (20.0f, 64.0f, 24.0f, 18.0f);
            g.fillEllipse (58.0f, 56.0f, 24.0f, 18.0f);
            g.fillRect (38.0f, 20.0f, 6.0f, 54.0f);
            g.fillRect (76.0f, 12.0f, 6.0f, 54.0f);
            juce::Path beam;
            beam.addQuadrilateral (38.0f, 20.0f, 82.0f, 12.0f, 82.0f, 24.0f, 38.0f, 32.0f);
            g.fillPath (beam);
        });

        icon (folder, "icon_network_w128.png", 128, white, [] (juce::Graphics& g)
        {
            const juce::Point<float> top (50.0f, 22.0f), left (20.0f, 76.0f), right (80.0f, 76.0f);
            g.drawLine ({ top, left }, 5.0f);
            g.drawLine ({ top, right }, 5.0f);
            g.drawLine ({ left, right }, 5.0f);

            // The nodes are filled after the links so each 24-unit disc covers the line ends
            // meeting there.
            for (const auto& p : { top, left, right })
                g.fillEllipse (p.x - 12.0f, p.y - 12.0f, 24.0f, 24.0f);
        });

        icon (folder, "icon_musicassette_w128.png", 128, white, [] (juce::Graphics& g)
        {
            juce::Path p;
            p.addRoundedRectangle (8.0f, 20.0f, 84.0f, 60.0f, 6.0f);
            p.addRoundedRectangle (20.0f, 30.0f, 60.0f, 26.0f, 4.0f);
            p.addQuadrilateral (26.0f, 80.0f, 32.0f, 66.0f, 68.0f, 66.0f, 74.0f, 80.0f);
            // Even-odd filling cuts the window and the bottom trapezoid out of the body. The reels
            // are filled afterwards, back inside the window (x 20–80, y 30–56).
            p.setUsingNonZeroWinding (false);
            g.fillPath (p);
            g.fillEllipse (28.0f, 36.0f, 14.0f, 14.0f);
            g.fillEllipse (58.0f, 36.0f, 14.0f, 14.0f);
        });

        icon (folder, "icon_MidiMonitor_w128.png", 128, white, [] (juce::Graphics& g)
        {
            g.drawEllipse (8.0f, 8.0f, 84.0f, 84.0f, 7.0f);

            for (int i = 0; i < 5; ++i)
            {
                // Five pins on the lower half circle, the key notch at the top.
                const auto a = juce::MathConstants<float>::pi * (float) i * 0.25f;
                // Here `a` is i·π/4 for i from 0 to 4, which is 0° to 180°. Because y grows
                // downward, a positive sine puts each pin at or below y = 48: i = 0 gives (76,
                // 48), i = 2 gives (50, 74) and i = 4 gives (24, 48).
                const juce::Point<float> pin (50.0f + 26.0f * std::cos (a), 48.0f + 26.0f * std::sin (a));
                g.fillEllipse (pin.x - 6.0f, pin.y - 6.0f, 12.0f, 12.0f);
            }

            g.fillRoundedRectangle (42.0f, 12.0f, 16.0f, 8.0f, 2.0f);
        });

        icon (folder, "icon_copy_w128.png", 128, white, [] (juce::Graphics& g)
        {
            // An outlined back sheet, with a filled front sheet offset by (22, 20) that overlaps
            // it.
            g.drawRoundedRectangle (14.0f, 10.0f, 50.0f, 60.0f, 6.0f, 7.0f);
            g.fillRoundedRectangle (36.0f, 30.0f, 50.0f, 60.0f, 6.0f);
        });
    }
}
