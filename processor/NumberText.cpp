/*
 * Formats a double with std::to_chars, which ignores the locale; the digit count is clamped to
 * 1..17, and text that does not fit gives "0".
 */
#include "processor/NumberText.h"

#include <charconv>

namespace NumberText
{
juce::String general (double value, int significantDigits)
{
    char text[64];
    // One byte is held back from the buffer so the terminator always fits after the longest text.
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::general,
                                       juce::jlimit (1, 17, significantDigits));

    if (result.ec != std::errc())
        return "0";

    *result.ptr = 0;
    return juce::String (text);
}
}
