#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <span>

class GlobalSettings;

/** Every global setting that the processor or the settings page reads: its key, the
    default its readers pass, and how a stored value is applied. Both the processor and
    the editor's settings page take their keys and defaults from here. */
namespace GlobalSettingsTable
{
    /** Which mirror of GlobalSettings a stored text fills, and how it is read. */
    enum class Mirror
    {
        none,       ///< stored only, or reaches a part directly
        integer,    ///< the leading decimal number
        flag,       ///< true exactly for "1"
        frequency   ///< the tuning step 1..21 as 430..450 Hz
    };

    /** A part beyond the mirror that a stored value reaches, when that part exists. */
    enum class Reach
    {
        nothing,
        signalChainTuning,       ///< the signal chain's tuning, from the frequency mirror
        signalChainSwellCurve,   ///< the signal chain's swell curve, from the integer mirror
        audioPlayerAutoPlay      ///< the audio player's auto-play flag, true for "1"
    };

    struct Entry
    {
        const char* key;
        /** The default the readers pass; nullptr where it is worked out when read (a
            folder of the user's). A default is never stored. */
        const char* defaultText;
        Mirror mirror;
        std::atomic<int> GlobalSettings::* integerMirror;
        std::atomic<bool> GlobalSettings::* flagMirror;
        std::atomic<float> GlobalSettings::* frequencyMirror;
        Reach reach;
        /** Applied the moment a value is stored through `setGlobalSetting`. */
        bool appliedWhenStored;
        /** Read into its mirror (or part) by `loadGlobalSettings`. */
        bool readAtStart;
    };

    /** Every entry, in the order `loadGlobalSettings` reads them. */
    std::span<const Entry> entries();

    /** The entry of a key (case-sensitive), or nullptr. */
    const Entry* find (const juce::String& key);

    /** The entry of a key that must be in the table; a key that is not is a programming
        error and throws std::logic_error. */
    const Entry& at (const char* key);
}
