/*
 * Turns a manual and slot into a settings key, and nine drawbar values to and from one
 * comma-joined text, with NumberText writing the numbers.
 */
#include "processor/DrawbarPresetKeys.h"

#include "processor/NumberText.h"

namespace DrawbarPresetKeys
{
juce::String key (int manual, int slot)
{
    return (manual == 0 ? "UP" : "LO") + juce::String (slot);
}

juce::String encode (const Drawbars& drawbars)
{
    juce::StringArray parts;
    for (const auto value : drawbars)
        parts.add (NumberText::general ((double) value));
    return parts.joinIntoString (",");
}

std::optional<Drawbars> decode (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    // Empty tokens are kept, so "1,,0" splits into three parts and the empty one reads as 0.
    const auto parts = juce::StringArray::fromTokens (text, ",", {});
    if (parts.size() != numDrawbars)
        return std::nullopt;

    Drawbars drawbars {};
    for (int d = 0; d < numDrawbars; ++d)
        drawbars[(size_t) d] = parts[d].getFloatValue();
    return drawbars;
}
}
