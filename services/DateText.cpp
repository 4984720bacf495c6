/*
 * Turns a day/month/year text into local midnight in milliseconds. The format is vetted first,
 * then sscanf reads three integers, the ranges are checked and mktime converts.
 */
#include "services/DateText.h"

#include <cstdio>
#include <ctime>

namespace
{
/** Only formats whose conversions are exactly three "%d" may reach sscanf: any other
    conversion would read into arguments that are not there. */
bool isThreeIntegerFormat (const juce::String& format)
{
    int conversions = 0;
    for (auto p = format.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        // A doubled percent is a literal; "%5d" or a trailing "%" fails.
        if (*p == '%')
            continue;
        if (*p != 'd')
            return false;
        ++conversions;
    }
    return conversions == 3;
}
}

juce::int64 parseDateToMillis (const juce::String& text, const juce::String& format)
{
    if (! isThreeIntegerFormat (format))
        return 0;

    int day = 0, month = 0, year = 0;

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    const int read = std::sscanf (text.toRawUTF8(), format.toRawUTF8(), &day, &month, &year);
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

    if (read != 3 || day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999)
        return 0;

    std::tm local {};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    // -1 lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;

    const auto seconds = std::mktime (&local);
    // mktime normalises impossible days, so 31/2/2024 becomes 2 March, and the changed tm_mday
    // rejects it.
    if (seconds == (std::time_t) -1 || local.tm_mday != day)
        return 0;

    return (juce::int64) seconds * 1000;
}
