/*
 * Lays out the drawbar sliders for the view modes firstMode to lastMode, which share four layouts.
 * plan walks the nine drawbar positions and emits one Placement for each control of the four
 * manual groups, plus two pedal drawbars. Bounds come from the mode's table, and the strip image
 * comes from the size and the position's colour. A hidden group still yields invisible Placements,
 * so every valid mode lists the same 38 controls. The remaining helpers map a mode to its button
 * ID and back, to a background position and to a drag distance.
 */
#include "ui/editor/DrawbarViewPlan.h"

namespace DrawbarViewPlan
{
namespace
{
    constexpr int smallWidth = 23, smallHeight = 130, smallTop = 586;
    constexpr int largeWidth = 34, largeHeight = 195, largeTop = 555;

    // Where each group starts and how far apart its drawbars stand; a negative start
    // hides the group.
    struct GroupLayout
    {
        int start;
        int spacing;
    };

    struct ModeLayout
    {
        bool large;
        GroupLayout upperA, upperB, lowerA, lowerB, pedal;
    };

    constexpr int hidden = -1;

    // Indexes the table directly: callers must pass a mode in range, as plan checks before
    // calling.
    const ModeLayout& layoutOf (int mode)
    {
        // The first row uses small bars for all five groups. The others use large bars: upper B,
        // lower B and pedal; both upper groups; both lower groups.
        static const ModeLayout modes[] = {
            { false, { 38, 23 }, { 263, 23 }, { 553, 23 }, { 778, 23 }, { 489, 23 } },
            { true, { hidden, 0 }, { 45, 43 }, { hidden, 0 }, { 589, 43 }, { 473, 43 } },
            { true, { 45, 50 }, { 546, 50 }, { hidden, 0 }, { hidden, 0 }, { hidden, 0 } },
            { true, { hidden, 0 }, { hidden, 0 }, { 45, 50 }, { 546, 50 }, { hidden, 0 } },
        };
        return modes[mode - firstMode];
    }

    Placement place (const juce::String& controlId, const GroupLayout& group, int index,
                     bool large, const juce::String& colour)
    {
        Placement p;
        p.controlId = controlId;
        if (group.start == hidden)
            return p;

        p.visible = true;
        // Large group at start 45, spacing 50, index 2: x 145, y 555, size 34 by 195.
        p.bounds = large ? juce::Rectangle<int> (group.start + group.spacing * index, largeTop, largeWidth, largeHeight)
                         : juce::Rectangle<int> (group.start + group.spacing * index, smallTop, smallWidth, smallHeight);
        // For example "db_large_white.png".
        p.stripName = juce::String (large ? "db_large_" : "db_small_") + colour + ".png";
        return p;
    }
}

juce::String colourOfPosition (int position)
{
    static const char* colours[] = { "brown", "brown", "white", "white", "black", "white", "black", "black", "white" };
    // Positions 1 to 9 index the table; anything outside gives brown.
    return position >= 1 && position <= 9 ? colours[position - 1] : "brown";
}

std::vector<Placement> plan (int mode)
{
    std::vector<Placement> placements;
    if (mode < firstMode || mode > lastMode)
        return placements;

    const auto& layout = layoutOf (mode);
    for (int j = 0; j < 9; ++j)
    {
        const auto colour = colourOfPosition (j + 1);
        const auto n = juce::String (j + 1);
        placements.push_back (place ("sld_db_up_a" + n, layout.upperA, j, layout.large, colour));
        placements.push_back (place ("sld_db_up_b" + n, layout.upperB, j, layout.large, colour));
        placements.push_back (place ("sld_db_lo_a" + n, layout.lowerA, j, layout.large, colour));
        placements.push_back (place ("sld_db_lo_b" + n, layout.lowerB, j, layout.large, colour));
        // Only positions 1 and 2 have pedal drawbars, and they are brown whatever the position's
        // colour.
        if (j < 2)
            placements.push_back (place ("sld_db_pd_" + n, layout.pedal, j, layout.large, "brown"));
    }
    return placements;
}

juce::String buttonId (int mode)
{
    return "btn_DbView" + juce::String (mode);
}

int modeOfButton (const juce::String& controlId)
{
    // "btn_DbView" is 10 characters, so "btn_DbView2" gives 2.
    return controlId.substring (10).getIntValue();
}

double backgroundPosition (int mode)
{
    // Mode 1 gives about 0, mode 2 about 0.333 and mode 4 about 1.
    return (double) mode / 3.0 - 0.3333;
}

int dragDistance (int drawbarHeight)
{
    // Truncated: a height of 195 gives 136, and 130 gives 91.
    return (int) (drawbarHeight * 0.7);
}
}
