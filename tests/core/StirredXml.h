#pragma once

#include <juce_core/juce_core.h>

/** A document of ours cut and stirred with the characters that steer an XML parser: one
    to six edits, each an insertion, a deletion or a replacement at a random place. */
inline juce::String stirredXml (juce::String text, juce::Random& random)
{
    static constexpr char steering[] = "<>/'\"&;#x![]-?= a\r\n";

    for (int edits = 1 + random.nextInt (6); --edits >= 0;)
    {
        const int at = random.nextInt (text.length() + 1);
        const auto c = juce::String::charToString ((juce::juce_wchar) steering[random.nextInt ((int) sizeof (steering) - 1)]);
        switch (random.nextInt (3))
        {
            case 0:  text = text.substring (0, at) + c + text.substring (at); break;
            case 1:  text = text.substring (0, at) + text.substring (at + 1); break;
            default: text = text.substring (0, at) + c + text.substring (at + 1); break;
        }
    }

    return text;
}
