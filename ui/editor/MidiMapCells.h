#pragma once

#include "core/ControlInfo.h"

#include <juce_core/juce_core.h>

/** What the MIDI map table shows of an entry and how a typed cell changes it. Columns are
    numbered from 1: parameter, channel, controller, minimum, maximum, and the three flag
    columns reversed, latched and locked. */
namespace MidiMapCells
{
    enum Column
    {
        parameter = 1,
        channel,
        controller,
        minimum,
        maximum,
        reversed,
        latched,
        locked
    };

    /** The text of a cell: "OMNI" for channel 0, "OFF" for no controller, the range as
        0..127; the flag columns show their check buttons and no text. */
    juce::String textOf (const ControlInfo& entry, int columnId);

    /** Applies a typed text to a cell. A text holding "off" in any case unassigns (it
        reads as -1); any other text with a character besides "-0123456789" changes
        nothing. Values are kept to what the map can use: channel 0..16, controller -1..127,
        0 <= minimum <= maximum <= 127. True when the text was taken as a number. */
    bool applyText (ControlInfo& entry, int columnId, const juce::String& text);

    /** The flag of a check-button column, or nullptr for any other column. */
    bool* flagOf (ControlInfo& entry, int columnId) noexcept;
}
