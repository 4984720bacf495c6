#include "miditools/scripts/UnsavedScripts.h"

#include <unordered_map>

namespace
{
using Script = UnsavedScripts::Script;

/** A script's identity (title, file and text) as one number: texts are compared only where
    these agree, so that a state of many long scripts that differ only at their ends is not
    read again for every open script. */
juce::uint64 identityOf (const Script& script)
{
    auto hash = (juce::uint64) script.text.hashCode64();
    hash = hash * 1099511628211ull + (juce::uint64) script.title.hashCode64();
    hash = hash * 1099511628211ull + (juce::uint64) script.file.toString (false).hashCode64();
    return hash;
}

struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
};

/** Indices of scripts by identity, each list in ascending order. */
using ByIdentity = std::unordered_map<juce::uint64, std::vector<int>>;

template <typename ScriptAt>
int firstSame (const ByIdentity& index, juce::uint64 identity, const Script& script, ScriptAt&& scriptAt)
{
    if (const auto found = index.find (identity); found != index.end())
        for (const auto i : found->second)
            if (const auto* candidate = scriptAt (i); candidate != nullptr && candidate->isSameAs (script))
                return i;
    return -1;
}
} // namespace

UnsavedScripts::Merge UnsavedScripts::merge (const std::vector<OpenScript>& open, const std::vector<Script>& restored)
{
    const int numOpen = (int) open.size();

    std::vector<Placement> fromOpen ((size_t) numOpen);
    std::vector<bool> claimed ((size_t) numOpen, false);
    ByIdentity openBySame;
    std::unordered_map<juce::String, std::vector<int>, StringHash> openByFile;
    std::unordered_map<juce::String, size_t, StringHash> nextOfFile;
    int front = -1;

    for (int i = 0; i < numOpen; ++i)
    {
        const auto& o = open[(size_t) i];
        fromOpen[(size_t) i].open = i;
        openBySame[identityOf (o.script)].push_back (i);

        // A tab of a file may take the restored text when it holds no work of the user's.
        if (! o.script.file.isEmpty() && (! o.unsaved || o.asRestored))
            openByFile[o.script.file.toString (false)].push_back (i);

        if (front < 0 && o.script.current)
            front = i;
    }

    const bool frontIsFresh = front >= 0 && open[(size_t) front].script.file.isEmpty()
                           && open[(size_t) front].script.text.isEmpty() && ! open[(size_t) front].unsaved;

    // Where each restored script went: an open tab (index >= 0) or new tab -(n + 1).
    std::vector<int> where (restored.size(), 0);
    std::vector<Placement> newTabs;
    ByIdentity placedBySame;

    for (int j = 0; j < (int) restored.size(); ++j)
    {
        const auto& script = restored[(size_t) j];
        const auto identity = identityOf (script);

        // The same script twice in one state goes where the first went.
        const auto earlier = firstSame (placedBySame, identity, script, [&] (int k) { return &restored[(size_t) k]; });
        if (earlier >= 0)
        {
            where[(size_t) j] = where[(size_t) earlier];
            continue;
        }
        placedBySame[identity].push_back (j);

        // Open already: nothing opens twice. A tab that takes another restored text does
        // not hold its old one any more.
        const auto same = firstSame (openBySame, identity, script, [&] (int i)
        {
            return fromOpen[(size_t) i].fills ? nullptr : &open[(size_t) i].script;
        });
        if (same >= 0)
        {
            claimed[(size_t) same] = true;
            if (fromOpen[(size_t) same].restored < 0)
                fromOpen[(size_t) same].restored = j;
            where[(size_t) j] = same;
            continue;
        }

        int target = -1;

        if (! script.file.isEmpty())
        {
            const auto key = script.file.toString (false);
            if (const auto tabsOfFile = openByFile.find (key); tabsOfFile != openByFile.end())
            {
                auto& next = nextOfFile[key];
                while (next < tabsOfFile->second.size() && claimed[(size_t) tabsOfFile->second[next]])
                    ++next;
                if (next < tabsOfFile->second.size())
                    target = tabsOfFile->second[next];
            }
        }

        if (target < 0 && frontIsFresh && ! claimed[(size_t) front])
            target = front;

        if (target >= 0)
        {
            claimed[(size_t) target] = true;
            fromOpen[(size_t) target].restored = j;
            fromOpen[(size_t) target].fills = true;
            where[(size_t) j] = target;
            continue;
        }

        newTabs.push_back ({ -1, j, true });
        where[(size_t) j] = -(int) newTabs.size();
    }

    // The tabs in order: the open ones that stay, then the new ones.
    Merge result;
    std::vector<int> positionOfOpen ((size_t) numOpen, -1);

    for (int i = 0; i < numOpen; ++i)
    {
        if (open[(size_t) i].asRestored && ! claimed[(size_t) i])
            continue;   // an earlier restore's, untouched: this restore replaces it
        positionOfOpen[(size_t) i] = (int) result.tabs.size();
        result.tabs.push_back (fromOpen[(size_t) i]);
    }

    const int firstNew = (int) result.tabs.size();
    result.tabs.insert (result.tabs.end(), newTabs.begin(), newTabs.end());

    const auto positionOf = [&] (int j)
    {
        const auto w = where[(size_t) j];
        return w >= 0 ? positionOfOpen[(size_t) w] : firstNew + (-w - 1);
    };

    for (int j = 0; j < (int) restored.size(); ++j)
    {
        if (restored[(size_t) j].current)
            result.current = positionOf (j);
        if (restored[(size_t) j].running)
            result.running = positionOf (j);
    }

    if (result.current < 0)
    {
        if (front >= 0 && positionOfOpen[(size_t) front] >= 0)
            result.current = positionOfOpen[(size_t) front];
        else if (! restored.empty())
            result.current = positionOf (0);
        else if (! result.tabs.empty())
            result.current = 0;
    }

    return result;
}

std::vector<UnsavedScripts::Script> UnsavedScripts::unsavedAfter (const Merge& merge, const std::vector<OpenScript>& open,
                                                                  const std::vector<Script>& restored)
{
    return unsavedAmong (tabsAfter (merge, open, restored));
}

std::vector<UnsavedScripts::OpenScript> UnsavedScripts::tabsAfter (const Merge& merge, const std::vector<OpenScript>& open,
                                                                   const std::vector<Script>& restored)
{
    std::vector<OpenScript> after;
    after.reserve (merge.tabs.size());

    for (int position = 0; position < (int) merge.tabs.size(); ++position)
    {
        const auto& tab = merge.tabs[(size_t) position];
        OpenScript result;

        if (tab.open >= 0 && ! tab.fills)
        {
            result = open[(size_t) tab.open];
        }
        else
        {
            // The text replaces what the tab held: a change unless both are empty.
            result.script = restored[(size_t) tab.restored];
            const auto* before = tab.open >= 0 ? &open[(size_t) tab.open] : nullptr;
            result.unsaved = result.script.text.isNotEmpty()
                          || (before != nullptr && (before->unsaved || before->script.text.isNotEmpty()));
            result.script.running = false;
        }

        result.script.current = position == merge.current;
        if (merge.running >= 0)
            result.script.running = position == merge.running;

        after.push_back (std::move (result));
    }

    return after;
}

std::vector<UnsavedScripts::Script> UnsavedScripts::unsavedAmong (const std::vector<OpenScript>& open)
{
    std::vector<Script> scripts;

    for (const auto& o : open)
        if (o.unsaved && ! (o.script.file.isEmpty() && o.script.text.isEmpty()))
            scripts.push_back (o.script);

    return scripts;
}
