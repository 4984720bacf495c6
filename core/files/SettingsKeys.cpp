#include "core/files/SettingsKeys.h"

#include <cstring>
#include <string_view>

namespace UserFiles
{
size_t SettingsKeyIndex::Hash::operator() (const juce::String& key) const noexcept
{
    if (! ignoreCase)
    {
        const auto* bytes = key.toRawUTF8();
        return std::hash<std::string_view>() (std::string_view (bytes, std::strlen (bytes)));
    }

    // Two keys equal ignoring case hold, character by character, the same character or
    // two with the same upper case: the hash goes over the upper cases.
    std::uint64_t hash = 14695981039346656037ull;
    for (auto p = key.getCharPointer(); ! p.isEmpty();)
        hash = (hash ^ (std::uint64_t) (juce::uint32) juce::CharacterFunctions::toUpperCase (p.getAndAdvance())) * 1099511628211ull;
    return (size_t) hash;
}

bool SettingsKeyIndex::Equal::operator() (const juce::String& a, const juce::String& b) const noexcept
{
    ++*comparisons;
    return ignoreCase ? a.equalsIgnoreCase (b) : a == b;
}

SettingsKeyIndex::SettingsKeyIndex (bool ignoreCase, juce::uint64& comparisonCounter, size_t expectedKeys)
    : places (expectedKeys, Hash { ignoreCase }, Equal { ignoreCase, &comparisonCounter })
{
}

int SettingsKeyIndex::find (const juce::String& key) const
{
    const auto found = places.find (key);
    return found != places.end() ? found->second : -1;
}

int SettingsKeyIndex::add (const juce::String& key, int place)
{
    return places.emplace (key, place).first->second;
}

void SettingsKeyIndex::reserve (size_t keys)
{
    places.reserve (keys);
}

void SettingsKeyIndex::clear()
{
    places.clear();
}

// The pair array offers no way to add a pair without looking its key up first. Its keys
// and values are two plain string arrays of the same length, which the array's own
// members hand out as const references to what it owns (not to const objects): growing
// both by one pair keeps the array as its own set would leave it.
void appendNewPair (juce::StringPairArray& pairs, const juce::String& key, const juce::String& value)
{
    const_cast<juce::StringArray&> (pairs.getAllKeys()).add (key);
    const_cast<juce::StringArray&> (pairs.getAllValues()).add (value);
}

void setValueAt (juce::StringPairArray& pairs, int index, const juce::String& value)
{
    const_cast<juce::StringArray&> (pairs.getAllValues()).set (index, value);
}

void reservePairs (juce::StringPairArray& pairs, int numPairs)
{
    const_cast<juce::StringArray&> (pairs.getAllKeys()).ensureStorageAllocated (numPairs);
    const_cast<juce::StringArray&> (pairs.getAllValues()).ensureStorageAllocated (numPairs);
}
} // namespace UserFiles
