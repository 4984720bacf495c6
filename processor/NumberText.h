#pragma once

#include <juce_core/juce_core.h>

/** Numbers as text for the files the program writes, always with a decimal point:
    the process locale (a German host writes "0,5") must never reach a file, since the
    readers take only the point. */
namespace NumberText
{
    /** General notation with up to `significantDigits` digits, as "%g" in the C
        locale: 0.5 gives "0.5", 0.0000123 gives "1.23e-05". */
    juce::String general (double value, int significantDigits = 6);
}
