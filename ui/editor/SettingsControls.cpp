/*
 * Maps the settings page's controls to global setting keys and converts values to stored texts.
 * Each row takes its key and default from GlobalSettingsTable, and find looks up a control ID in
 * that one static table.
 */
#include "ui/editor/SettingsControls.h"

#include "processor/GlobalSettingsTable.h"

#include <cmath>

namespace SettingsControls
{
namespace
{
/** A control of the page and the global setting it stands for; the key and its default
    are the table's own. */
Row row (const char* controlId, const char* key)
{
    // The key is taken from the table's entry, so the row points at the table's own string.
    const auto& entry = GlobalSettingsTable::at (key);
    return { controlId, entry.key, entry.defaultText };
}
}

const std::vector<Row>& rows()
{
    // Built on the first call and shared afterwards; find returns pointers into it, which stay
    // valid.
    static const std::vector<Row> table {
        row ("cmb_GlobalTuning",          "GlobalTuning"),
        row ("cmb_MidiChannelUpper",      "MidiChannelUpper"),
        row ("cmb_MidiChannelLower",      "MidiChannelLower"),
        row ("cmb_MidiChannelPedal",      "MidiChannelPedal"),
        row ("btn_ReceiveMidiPC",         "ReceiveMidiPC"),
        row ("btn_ReceiveMidiCC",         "ReceiveMidiCC"),
        row ("btn_UseAftertouch",         "UseAftertouch"),
        row ("cmb_SustainPedalFunction",  "SustainPedalFunction"),
        row ("cmb_SwellPedalCurve",       "SwellPedalCurve"),
        row ("btn_DbPresetOctave",        "DbPresetOctave"),
        row ("btn_SendCCsnapshot",        "SendCCsnapshot"),
        row ("btn_EnableBackgroundAudio", "EnableBackgroundAudio"),
        row ("btn_SessionRecorder",       "SessionRecorder"),
        row ("btn_MidiProcessor_Enable",  "MidiProcessor_Enable"),
        row ("cmb_WindowSize",            "WindowSize"),
        row ("btn_AudioPlayer_AutoPlay",  "AudioPlayer_AutoPlay"),
        row ("btn_AudioPlayer_MMC",       "AudioPlayer_MMC"),
    };
    return table;
}

const char* drawbarViewDefault()
{
    return GlobalSettingsTable::at (drawbarViewKey).defaultText;
}

const Row* find (const juce::String& controlId)
{
    // A linear search over seventeen rows, returning the first match.
    for (const auto& row : rows())
        if (controlId == row.controlId)
            return &row;
    return nullptr;
}

int leadingInteger (const juce::String& text)
{
    return text.getIntValue();
}

juce::String storedText (double value)
{
    // NaN and infinities are stored as "0".
    if (! std::isfinite (value))
        return "0";
    // llround rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
    return juce::String ((juce::int64) std::llround (value));
}
}
