#include "core/files/SettingsKeys.h"

namespace UserFiles
{
bool SettingsKeyIndex::Order::operator() (const juce::String& a, const juce::String& b) const
{
    ++*comparisons;
    return (ignoreCase ? a.compareIgnoreCase (b) : a.compare (b)) < 0;
}

SettingsKeyIndex::SettingsKeyIndex (bool ignoreCase, juce::uint64& comparisonCounter)
    : places (Order { ignoreCase, &comparisonCounter })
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
} // namespace UserFiles
