#pragma once

#include <juce_core/juce_core.h>

/** The two radio groups of the main page: the octave buttons of each manual
    (-1, 0, +1) and the drawbar-preset buttons of each manual (0..9, A = 10, B = 11). */
namespace ButtonGroups
{
    enum class Manual { upper, lower };

    /** The octave buttons of a manual, for -1, 0 and +1 in that order. */
    juce::StringArray octaveButtons (Manual manual);

    /** The drawbar-preset buttons of a manual, for presets 0..11 in that order. */
    juce::StringArray drawbarPresetButtons (Manual manual);

    /** -1 for an ID ending "Lo", +1 for one ending "Hi", otherwise 0. */
    int octaveOfButton (const juce::String& controlId);

    /** 10 for an ID ending "A", 11 for one ending "B", otherwise the number after the
        17-character prefix ("btn_DbPresetUpper", "btn_DbPresetLower"), 0 when there is
        none. */
    int drawbarPresetOfButton (const juce::String& controlId);
}
