#pragma once

#include <juce_core/juce_core.h>

/** Local midnight at the start of a day, in milliseconds since 1970. The text holds the
    day, the month (1..12) and the full year, read with a scanf-style format of three
    "%d" conversions, in that order (the preset exchange passes "%d/%d/%d"). A text that
    does not hold such a date, a format of any other shape, or a day the local calendar
    rejects gives 0. */
juce::int64 parseDateToMillis (const juce::String& text, const juce::String& format);
