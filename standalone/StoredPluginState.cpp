#include "standalone/StoredPluginState.h"

namespace QvoStandalone::StoredPluginState
{
namespace
{
    /** Whether the framework's decoder takes six bits from the character; it passes over
        every other one. */
    bool carriesBits (juce::juce_wchar c)
    {
        return c >= '+' && c <= 'z';
    }
}

bool decode (const juce::String& text, juce::MemoryBlock& bytes)
{
    bytes.reset();

    const int point = text.indexOfChar ('.');
    if (point <= 0)
        return false;

    size_t characters = 0;
    for (auto p = text.getCharPointer() + (point + 1); ! p.isEmpty(); ++p)
        if (carriesBits (*p))
            ++characters;

    const auto room = characters * 6 / 8;

    // Digits only (the encoder writes no sign and no blanks), and never past the room:
    // the sum stops growing as soon as it is too large.
    size_t count = 0;
    for (auto p = text.getCharPointer(); p != text.getCharPointer() + point; ++p)
    {
        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        count = count * 10 + (size_t) (*p - '0');
        if (count > room)
            return false;
    }

    if (! bytes.fromBase64Encoding (text) || bytes.getSize() != count)
    {
        bytes.reset();
        return false;
    }

    return true;
}
} // namespace QvoStandalone::StoredPluginState
