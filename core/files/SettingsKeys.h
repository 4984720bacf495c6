#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace UserFiles
{
/** Where each key of a list of settings stands, found in logarithmic time.

    The framework's pair array finds a key by walking every key before it, so a file of n
    keys cost n² comparisons to read (a minute for 100,000 keys). The keys are compared as
    the property set compares them: exactly, or ignoring case when the set does. Each
    comparison is counted into the caller's counter, so that the work can be bounded by
    count rather than by a clock. */
class SettingsKeyIndex
{
public:
    SettingsKeyIndex (bool ignoreCase, juce::uint64& comparisonCounter);

    /** The place stored for the key, or -1. */
    int find (const juce::String& key) const;

    /** Stores the place of a key not held yet and returns it; for a key already held,
        returns the place stored before and changes nothing. */
    int add (const juce::String& key, int place);

private:
    struct Order
    {
        bool ignoreCase;
        juce::uint64* comparisons;
        bool operator() (const juce::String& a, const juce::String& b) const;
    };

    std::map<juce::String, int, Order> places;
};

/** Appends a pair whose key the caller knows is not held yet, without the walk over every
    key that the pair array's own set makes first; the order of the pairs is kept. */
void appendNewPair (juce::StringPairArray& pairs, const juce::String& key, const juce::String& value);

/** Replaces the value of the pair at `index`, which must exist. */
void setValueAt (juce::StringPairArray& pairs, int index, const juce::String& value);
} // namespace UserFiles
