#pragma once

#include <cstdint>

/** One rule of a user script: which incoming MIDI it takes and which controller it
    turns that into. Nine plain integers, so that a table of them can be copied and
    compared freely. */
struct MidiDirective
{
    /** Source kinds; any other value matches nothing. */
    enum Kind : int32_t
    {
        none = 0,
        controlChange = 1,   // "CC"
        parameterNumber = 2, // "RPN" (RPN or NRPN)
        sysExByte = 3,       // "SYX"
        pitchBend = 4,       // "PB"
        note = 5,            // "NOTE"
        channelPressure = 6  // "AFT"
    };

    /** Toggle modes; any other value scales linearly like `linear`. */
    enum ToggleMode : int32_t
    {
        linear = 0,
        toggleOnMaximum = 1,
        twoState = 2
    };

    int32_t kind = none;
    int32_t sourceNumber = 0;
    int32_t sourceChannel = 0;
    int32_t targetController = 0;
    int32_t targetChannel = 0;
    int32_t minimum = 0;
    int32_t maximum = 127;
    int32_t toggleMode = linear;
    int32_t lastValue = -1;

    /** The output for one input value, or -1 when this directive gives no output.
        Toggle mode 1 remembers its last output in `lastValue`. */
    int32_t mapValue (int32_t input) noexcept;

    /** The kind for a script's kind word ("CC", "RPN", ...; exact and case-sensitive). */
    static int32_t kindFromWord (const char* word) noexcept;
};
