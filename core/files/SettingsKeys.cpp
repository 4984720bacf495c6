#include "core/files/SettingsKeys.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace UserFiles
{
namespace
{
// A keyed hash (SipHash with one round per word and three at the end): keys of a file
// written to collide for one hash, the same in every process, would crowd one run of
// the table and make each reading quadratic; with a key drawn anew in every process,
// whoever writes the file cannot know where its keys land, and every bit of the result
// is mixed, the low ones the table uses as well as the others.
struct HashKey
{
    std::uint64_t k0, k1;
};

const HashKey& processHashKey()
{
    static const HashKey key = []
    {
        std::random_device device;
        const auto word = [&device] { return ((std::uint64_t) device() << 32) ^ (std::uint64_t) device(); };
        // Mixed with the clock and the address space too, where the device should ever
        // give the same numbers in every process.
        const auto k0 = word() ^ (std::uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
        const auto k1 = word() ^ (std::uint64_t) reinterpret_cast<std::uintptr_t> (&device);
        return HashKey { k0, k1 };
    }();
    return key;
}

class KeyedHash
{
public:
    KeyedHash() noexcept
    {
        const auto& key = processHashKey();
        v0 = key.k0 ^ 0x736f6d6570736575ull;
        v1 = key.k1 ^ 0x646f72616e646f6dull;
        v2 = key.k0 ^ 0x6c7967656e657261ull;
        v3 = key.k1 ^ 0x7465646279746573ull;
    }

    void addByte (std::uint8_t byte) noexcept
    {
        word |= (std::uint64_t) byte << (8 * (length % 8));
        if (++length % 8 == 0)
        {
            takeWord (word);
            word = 0;
        }
    }

    std::uint64_t finish() noexcept
    {
        takeWord (word | ((std::uint64_t) (length & 0xff) << 56));
        v2 ^= 0xff;
        for (int i = 0; i < 3; ++i)
            round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    static std::uint64_t rotl (std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

    void round() noexcept
    {
        v0 += v1; v1 = rotl (v1, 13); v1 ^= v0; v0 = rotl (v0, 32);
        v2 += v3; v3 = rotl (v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl (v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl (v1, 17); v1 ^= v2; v2 = rotl (v2, 32);
    }

    void takeWord (std::uint64_t m) noexcept
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }

    std::uint64_t v0, v1, v2, v3;
    std::uint64_t word = 0;
    size_t length = 0;
};
} // namespace

size_t SettingsKeyIndex::Hash::operator() (const juce::String& key) const noexcept
{
    KeyedHash hash;

    if (! ignoreCase)
    {
        for (const auto* bytes = key.toRawUTF8(); *bytes != 0; ++bytes)
            hash.addByte ((std::uint8_t) *bytes);
        return (size_t) hash.finish();
    }

    // Two keys equal ignoring case hold, character by character, the same character or
    // two with the same upper case: the hash goes over the upper cases.
    for (auto p = key.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        for (int shift = 0; shift < 32; shift += 8)
            hash.addByte ((std::uint8_t) (c >> shift));
    }
    return (size_t) hash.finish();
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
