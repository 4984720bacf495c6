/*
 * Draws one random registration from a juce::Random, drawing the random values in the order they
 * are written, followed by fixed writes for the playing state.
 */
#include "ui/editor/SoundRandomizer.h"

#include <cmath>

namespace SoundRandomizer
{
const std::vector<Limit>& limits()
{
    static const std::vector<Limit> table {
        { "sld_Bass",     0.35f, 0.65f },
        { "sld_Mid",      0.15f, 0.85f },
        { "sld_MidFreq",  0.15f, 0.85f },
        { "sld_Treble",   0.15f, 0.85f },
        { "sld_Drive",    0.1f,  0.95f },
        { "sld_KeyClick", 0.1f,  1.0f },
        { "sld_Reverb",   0.05f, 0.55f },
    };
    return table;
}

std::vector<Write> makeRegistration (juce::Random& random)
{
    std::vector<Write> writes;
    // 36 drawbars, 6 tabs, 2 selectors, 7 limited controls and 7 fixed writes make 58, within the
    // reserve.
    writes.reserve (64);

    // Names such as "sld_db_up_b1" through "sld_db_lo_a9", nine per set.
    for (int n = 1; n <= 9; ++n)
        for (const char* set : { "sld_db_up_b", "sld_db_lo_b", "sld_db_up_a", "sld_db_lo_a" })
            writes.push_back ({ set + juce::String (n), random.nextFloat() });

    for (const char* tab : { "btn_TabVibratoUpper", "btn_TabVibratoLower", "btn_TabPercussion",
                             "btn_TabPercVolume", "btn_TabPercDecay", "btn_TabPercHarm" })
        writes.push_back ({ tab, random.nextFloat() > 0.5f ? 1.0f : 0.0f });

    // Six vibrato/chorus types and three rotary speeds; rounding makes the end steps
    // half as likely as the inner ones, which keeps the extremes rarer.
    writes.push_back ({ "sld_VibratoChorus", (float) std::round (5.0f * random.nextFloat()) / 5.0f });
    // Gives 0, 0.5 or 1; a draw below 0.25 rounds to 0.
    writes.push_back ({ "sld_RotarySwitch", (float) std::round (2.0f * random.nextFloat()) * 0.5f });

    for (const auto& limit : limits())
    {
        const float r = random.nextFloat();
        // The draw is clamped, not rescaled: for sld_Bass, 0.2 becomes 0.35, so values pile up on
        // the bounds.
        writes.push_back ({ limit.controlId, limit.lowest > r ? limit.lowest : std::min (r, limit.highest) });
    }

    // The fixed playing state comes last, after every drawn value.
    writes.push_back ({ "btn_Split", 0.0f });
    writes.push_back ({ "cmb_UpperOctave", 0.5f });
    writes.push_back ({ "cmb_LowerOctave", 0.5f });
    writes.push_back ({ "cmb_UpperPreset", 1.0f });
    writes.push_back ({ "cmb_LowerPreset", 1.0f });
    writes.push_back ({ "sld_Swell", 1.0f });
    writes.push_back ({ "btn_TabVolume", 1.0f });
    return writes;
}
}
