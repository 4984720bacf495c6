#pragma once

#include "processor/GlobalSettingsTable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The processor's mirrors of its global settings: plain values that the audio thread
    reads without touching the settings file. The table (GlobalSettingsTable) says which
    key fills which mirror; this part turns the stored texts into the mirrored values.

    Thread contract: `apply` and `load` run on the message thread (or the thread that
    prepares the processor); the audio thread only reads the atomics, relaxed. */
class GlobalSettings
{
public:
    std::atomic<bool> receiveProgramChanges { true }, receiveControllers { true };
    std::atomic<bool> useAftertouch { false }, drawbarPresetOctave { false }, sendControllerSnapshot { false };
    std::atomic<bool> audioPlayerMmc { true };
    std::atomic<bool> sessionRecorderOn { false };
    std::atomic<bool> scriptProcessorEnabled { false };
    std::atomic<int> upperMidiChannel { 1 }, lowerMidiChannel { 2 }, pedalMidiChannel { 3 };
    std::atomic<int> sustainPedalFunction { 1 };
    std::atomic<int> swellPedalCurve { 1 };
    std::atomic<float> tuningFrequency { 440.0f };

    /** Sets the mirror of one entry from a stored text (an entry without a mirror is left
        alone). */
    void apply (const GlobalSettingsTable::Entry& entry, const juce::String& value);

    /** Fills every mirror read at start from `read` (key, default) in the table's order,
        and hands each such entry with its text to `reached` afterwards so the caller can
        pass it on to the parts it owns. */
    void load (const std::function<juce::String (const char* key, const char* defaultText)>& read,
               const std::function<void (const GlobalSettingsTable::Entry&, const juce::String&)>& reached);

    /** The leading decimal number of a text, 0 when there is none. */
    static int leadingInteger (const juce::String& text);
    /** True exactly when the text is "1". */
    static bool isTrue (const juce::String& text);
    /** "GlobalTuning" 1..21 is A = 430..450 Hz; the number is held to that range before
        anything is added to it, so no stored value can overflow into another tuning. */
    static float tuningFromSetting (const juce::String& text);
};
