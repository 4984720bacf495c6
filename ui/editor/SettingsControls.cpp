#include "ui/editor/SettingsControls.h"

#include <cmath>

namespace SettingsControls
{
const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "cmb_GlobalTuning",          "GlobalTuning",          "11" },
        { "cmb_MidiChannelUpper",      "MidiChannelUpper",      "1" },
        { "cmb_MidiChannelLower",      "MidiChannelLower",      "2" },
        { "cmb_MidiChannelPedal",      "MidiChannelPedal",      "3" },
        { "btn_ReceiveMidiPC",         "ReceiveMidiPC",         "1" },
        { "btn_ReceiveMidiCC",         "ReceiveMidiCC",         "1" },
        { "btn_UseAftertouch",         "UseAftertouch",         "0" },
        { "cmb_SustainPedalFunction",  "SustainPedalFunction",  "1" },
        { "cmb_SwellPedalCurve",       "SwellPedalCurve",       "1" },
        { "btn_DbPresetOctave",        "DbPresetOctave",        "0" },
        { "btn_SendCCsnapshot",        "SendCCsnapshot",        "0" },
        { "btn_EnableBackgroundAudio", "EnableBackgroundAudio", "0" },
        { "btn_SessionRecorder",       "SessionRecorder",       "0" },
        { "btn_MidiProcessor_Enable",  "MidiProcessor_Enable",  "0" },
        { "cmb_WindowSize",            "WindowSize",            "3" },
        { "btn_AudioPlayer_AutoPlay",  "AudioPlayer_AutoPlay",  "1" },
        { "btn_AudioPlayer_MMC",       "AudioPlayer_MMC",       "1" },
    };
    return table;
}

const Row* find (const juce::String& controlId)
{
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
    if (! std::isfinite (value))
        return "0";
    return juce::String ((juce::int64) std::llround (value));
}
}
