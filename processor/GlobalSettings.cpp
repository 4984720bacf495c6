/*
 * Converts stored setting texts into the mirror atomics that table entries name through pointers
 * to members, and reads every start-up entry in table order.
 */
#include "processor/GlobalSettings.h"

void GlobalSettings::apply (const GlobalSettingsTable::Entry& entry, const juce::String& value)
{
    using Mirror = GlobalSettingsTable::Mirror;
    switch (entry.mirror)
    {
        // Each case writes through the member pointer its Mirror kind selects; the entry's other
        // pointers are null.
        case Mirror::integer:   (this->*entry.integerMirror) = leadingInteger (value); break;
        case Mirror::flag:      (this->*entry.flagMirror) = isTrue (value); break;
        case Mirror::frequency: (this->*entry.frequencyMirror) = tuningFromSetting (value); break;
        case Mirror::none:      break;
    }
}

void GlobalSettings::load (const std::function<juce::String (const char*, const char*)>& read,
                           const std::function<void (const GlobalSettingsTable::Entry&, const juce::String&)>& reached)
{
    for (const auto& entry : GlobalSettingsTable::entries())
    {
        // Entries stored only, and those whose default is worked out elsewhere, are skipped.
        if (! entry.readAtStart || entry.defaultText == nullptr)
            continue;
        const auto value = read (entry.key, entry.defaultText);
        apply (entry, value);
        if (reached)
            reached (entry, value);
    }
}

int GlobalSettings::leadingInteger (const juce::String& text)
{
    return text.trimStart().getIntValue();
}

bool GlobalSettings::isTrue (const juce::String& text)
{
    return text == "1";
}

float GlobalSettings::tuningFromSetting (const juce::String& text)
{
    auto t = text.trimStart().getCharPointer();
    const bool negative = *t == '-';
    if (*t == '-' || *t == '+')
        ++t;

    int value = 0;   // saturates well above the range, so a long number cannot wrap
    for (; t.isDigit(); ++t)
        value = juce::jmin (1000, value * 10 + (int) (*t - '0'));

    // The sign is applied after saturating, then held to 1..21: "11" gives 440 Hz, "-5" and ""
    // give 430, "9999" gives 450.
    const int step = juce::jlimit (1, 21, negative ? -value : value);
    return (float) (429 + step);
}
