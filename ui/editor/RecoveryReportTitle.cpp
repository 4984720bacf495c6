#include "ui/editor/RecoveryReportTitle.h"

namespace RecoveryReportTitle
{
namespace
{
enum class Kind
{
    keptAside,
    notSaved,
    other
};

/** The words by which each report tells what happened to its file. A failed write is
    looked for first: a file that could not be moved aside is not kept. */
const struct
{
    const char* words;
    Kind kind;
} phrases[] {
    { "could not be written", Kind::notSaved },
    { "was not written", Kind::notSaved },
    // A take that was not saved, kept in the takes folder, is a file kept.
    { "was kept in ", Kind::keptAside },
    { "were not saved", Kind::notSaved },
    { "was not saved", Kind::notSaved },
    { "nothing was stored", Kind::notSaved },
    { "was moved to ", Kind::keptAside },
    { "was kept as ", Kind::keptAside },
};

Kind kindOf (const juce::String& line)
{
    for (const auto& phrase : phrases)
        if (line.contains (phrase.words))
            return phrase.kind;
    return Kind::other;
}
} // namespace

juce::String of (const juce::StringArray& lines)
{
    bool allKept = true, allNotSaved = true;
    for (const auto& line : lines)
    {
        const auto kind = kindOf (line);
        allKept = allKept && kind == Kind::keptAside;
        allNotSaved = allNotSaved && kind == Kind::notSaved;
    }

    if (lines.isEmpty() || ! (allKept || allNotSaved))
        return "ABOUT YOUR FILES";
    return allKept ? "FILES KEPT ASIDE" : "FILES NOT SAVED";
}
}
