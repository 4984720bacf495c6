/*
 * Turns one incoming value into a directive's output, either by toggling, by passing only the two
 * end values, or by scaling 0..127 linearly onto minimum..maximum, and maps a script's kind word
 * to its Kind.
 */
#include "miditools/scripts/MidiDirective.h"

#include <cstring>

int32_t MidiDirective::mapValue (int32_t input) noexcept
{
    if (toggleMode == toggleOnMaximum)
    {
        if (input != maximum)
            return -1;

        // Flips between the two ends. With lastValue still at its initial -1, the first maximum
        // gives maximum.
        lastValue = (lastValue == maximum) ? minimum : maximum;
        return lastValue;
    }

    if (toggleMode == twoState)
    {
        if (input == maximum)
            return maximum;

        if (input == minimum)
            return minimum;

        return -1;
    }

    // Widened for the product so that unclamped ranges from add() cannot overflow;
    // the quotient truncates toward zero as in 32-bit integer arithmetic.
    const auto scaled = (int64_t) (maximum - minimum) * input / 127;
    // For example, minimum 10, maximum 20 and input 64 give 10 * 64 / 127 = 5, so the output is
    // 15.
    return (int32_t) (minimum + scaled);
}

int32_t MidiDirective::kindFromWord (const char* word) noexcept
{
    struct Entry { const char* word; int32_t kind; };
    static constexpr Entry words[] = { { "CC", controlChange }, { "RPN", parameterNumber },
                                       { "SYX", sysExByte },    { "PB", pitchBend },
                                       { "NOTE", note },         { "AFT", channelPressure } };

    if (word != nullptr)
        for (const auto& e : words)
            if (std::strcmp (word, e.word) == 0)
                return e.kind;

    return none;
}
