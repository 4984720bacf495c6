/*
 * Defines the settings table as a constant array of Entry values built by small constexpr helpers,
 * one per kind of setting, and looks entries up by key with a linear scan. Each helper fixes which
 * mirror pointer is set, what the value reaches, and whether it is applied when stored and read at
 * start; the array's order is the order load reads them.
 */
#include "processor/GlobalSettingsTable.h"

#include "processor/GlobalSettings.h"

#include <stdexcept>

namespace GlobalSettingsTable
{
namespace
{
constexpr Entry integer (const char* key, const char* defaultText, std::atomic<int> GlobalSettings::* mirror,
                         Reach reach = Reach::nothing)
{
    // Integer entries are always applied when stored and read at start; reach stays nothing unless
    // named, as for the swell curve.
    return { key, defaultText, Mirror::integer, mirror, nullptr, nullptr, reach, true, true };
}

constexpr Entry flag (const char* key, const char* defaultText, std::atomic<bool> GlobalSettings::* mirror,
                      bool appliedWhenStored = true)
{
    // A flag may opt out of being applied when stored, as SessionRecorder does, yet it is still
    // read at start.
    return { key, defaultText, Mirror::flag, nullptr, mirror, nullptr, Reach::nothing, appliedWhenStored, true };
}

constexpr Entry reaching (const char* key, const char* defaultText, Reach reach)
{
    // With no mirror, the value only reaches its part, as auto-play does.
    return { key, defaultText, Mirror::none, nullptr, nullptr, nullptr, reach, true, true };
}

constexpr Entry tuning (const char* key, const char* defaultText, std::atomic<float> GlobalSettings::* mirror)
{
    // Tuning always also reaches the signal chain's tuning from the frequency mirror.
    return { key, defaultText, Mirror::frequency, nullptr, nullptr, mirror, Reach::signalChainTuning, true, true };
}

/** Stored only: read and written by the operation or the page that owns the feature. */
constexpr Entry stored (const char* key, const char* defaultText)
{
    // Both flags are false, so load skips these entries.
    return { key, defaultText, Mirror::none, nullptr, nullptr, nullptr, Reach::nothing, false, false };
}

using G = GlobalSettings;

// Defaults are texts as they would be stored: GlobalTuning's "11" is step 11, A = 440 Hz.
const Entry table[] {
    // The processor's own, read at start in this order.
    integer ("MidiChannelUpper",       "1",  &G::upperMidiChannel),
    integer ("MidiChannelLower",       "2",  &G::lowerMidiChannel),
    integer ("MidiChannelPedal",       "3",  &G::pedalMidiChannel),
    flag    ("ReceiveMidiPC",          "1",  &G::receiveProgramChanges),
    flag    ("ReceiveMidiCC",          "1",  &G::receiveControllers),
    flag    ("UseAftertouch",          "0",  &G::useAftertouch),
    integer ("SustainPedalFunction",   "1",  &G::sustainPedalFunction),
    integer ("SwellPedalCurve",        "1",  &G::swellPedalCurve, Reach::signalChainSwellCurve),
    flag    ("DbPresetOctave",         "0",  &G::drawbarPresetOctave),
    flag    ("SendCCsnapshot",         "0",  &G::sendControllerSnapshot),
    // The editor switches the recorder itself (setSessionRecorderEnabled).
    flag    ("SessionRecorder",        "0",  &G::sessionRecorderOn, false),
    flag    ("MidiProcessor_Enable",   "0",  &G::scriptProcessorEnabled),
    flag    ("AudioPlayer_MMC",        "1",  &G::audioPlayerMmc),
    reaching ("AudioPlayer_AutoPlay",  "1",  Reach::audioPlayerAutoPlay),
    tuning  ("GlobalTuning",           "11", &G::tuningFrequency),

    // Stored only; the operations that use them read them.
    stored ("MidiProcessor_Script",    ""),
    stored ("lastScriptPath",          nullptr),   // the desktop folder
    stored ("RemoteInput",             "0"),
    stored ("RemotePort",              "64127"),
    stored ("log",                     "0"),

    // The editor's own; the processor does not interpret them.
    stored ("EnableBackgroundAudio",   "0"),
    stored ("EnableOpenGL",            "0"),
    stored ("WindowSize",              "3"),
    stored ("DrawbarViewType",         "1"),
};
}

std::span<const Entry> entries()
{
    return table;
}

const Entry* find (const juce::String& key)
{
    // Compares case-sensitively with each key in turn; with duplicate keys the first entry wins.
    for (const auto& entry : table)
        if (key == entry.key)
            return &entry;
    return nullptr;
}

const Entry& at (const char* key)
{
    if (const auto* entry = find (key))
        return *entry;
    // The message is built with std::string so the missing key is named in the exception.
    throw std::logic_error (std::string ("no global setting ") + key);
}
}
