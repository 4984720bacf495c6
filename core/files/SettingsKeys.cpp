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
    : hash { ignoreCase }, equal { ignoreCase, &comparisonCounter }
{
    reserve (expectedKeys);
}

const SettingsKeyIndex::Slot& SettingsKeyIndex::slotFor (const juce::String& key, size_t keyHash) const
{
    const auto mask = slots.size() - 1;
    for (auto i = keyHash & mask;; i = (i + 1) & mask)
    {
        const auto& slot = slots[i];
        if (slot.place < 0 || (slot.hash == keyHash && equal (slot.key, key)))
            return slot;
    }
}

int SettingsKeyIndex::find (const juce::String& key) const
{
    return slots.empty() ? -1 : slotFor (key, hash (key)).place;
}

int SettingsKeyIndex::add (const juce::String& key, int place)
{
    if (2 * (used + 1) > slots.size())
        growTo (juce::jmax ((size_t) 8, 2 * (used + 1)));

    const auto keyHash = hash (key);
    auto& slot = const_cast<Slot&> (slotFor (key, keyHash));

    if (slot.place < 0)
    {
        slot = { key, keyHash, place };
        ++used;
    }
    return slot.place;
}

void SettingsKeyIndex::reserve (size_t keys)
{
    if (2 * keys > slots.size())
        growTo (keys);
}

void SettingsKeyIndex::growTo (size_t keys)
{
    size_t size = 16;
    while (size < 2 * keys)
        size *= 2;

    std::vector<Slot> old (size);
    old.swap (slots);

    const auto mask = size - 1;
    for (auto& slot : old)
    {
        if (slot.place < 0)
            continue;

        auto i = slot.hash & mask;
        while (slots[i].place >= 0)
            i = (i + 1) & mask;
        slots[i] = std::move (slot);
    }
}

void SettingsKeyIndex::clear()
{
    slots.clear();
    used = 0;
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
