#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace UserFiles
{
/** Where each key of a list of settings stands, found in constant time on average.

    The framework's pair array finds a key by walking every key before it, so a file of n
    keys cost n² comparisons to read (a minute for 100,000 keys); a search tree of the
    keys still cost a string comparison at each of its levels and a heap block per key.
    Here the keys are hashed into one flat table (open addressing, probed in line),
    reserved for the keys expected: no heap block per key to make and free again, and a
    key's text is compared only where its hash matches. They are compared
    as the property set compares them: exactly, or ignoring case when the set does (the
    hash then taken over the characters as the comparison sees them). The hash is keyed
    with a number drawn anew in each process, so that no file can be written whose keys
    all land in one place of the table (a reading that would grow with the square of the
    keys, as a hash the same everywhere allowed). Each comparison is
    counted into the caller's counter, so that the work can be bounded by count rather
    than by a clock. */
class SettingsKeyIndex
{
public:
    SettingsKeyIndex (bool ignoreCase, juce::uint64& comparisonCounter, size_t expectedKeys = 0);

    /** The place stored for the key, or -1. */
    int find (const juce::String& key) const;

    /** Stores the place of a key not held yet and returns it; for a key already held,
        returns the place stored before and changes nothing. */
    int add (const juce::String& key, int place);

    /** Makes room for this many keys in all, so that adding them moves nothing. */
    void reserve (size_t keys);

    /** Forgets every key. */
    void clear();

    bool ignoresCase() const noexcept { return hash.ignoreCase; }

private:
    struct Hash
    {
        bool ignoreCase;
        size_t operator() (const juce::String& key) const noexcept;
    };

    struct Equal
    {
        bool ignoreCase;
        juce::uint64* comparisons;
        bool operator() (const juce::String& a, const juce::String& b) const noexcept;
    };

    struct Slot
    {
        juce::String key;
        size_t hash = 0;
        int place = -1;   // -1: the slot is free
    };

    /** The slot that holds the key, or the free slot where the probe for it ends. */
    const Slot& slotFor (const juce::String& key, size_t keyHash) const;
    void growTo (size_t keys);

    Hash hash;
    Equal equal;
    std::vector<Slot> slots;   // a power of two in size, never more than half in use
    size_t used = 0;
};

/** Appends a pair whose key the caller knows is not held yet, without the walk over every
    key that the pair array's own set makes first; the order of the pairs is kept. */
void appendNewPair (juce::StringPairArray& pairs, const juce::String& key, const juce::String& value);

/** Replaces the value of the pair at `index`, which must exist. */
void setValueAt (juce::StringPairArray& pairs, int index, const juce::String& value);

/** Makes room for this many pairs in all, so that appending them moves nothing. */
void reservePairs (juce::StringPairArray& pairs, int numPairs);
} // namespace UserFiles
