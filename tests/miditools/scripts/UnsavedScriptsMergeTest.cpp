// Where the scripts of a restored state go among the open ones, which open ones close, which
// comes to the front and what the state holds afterwards: the one merge that the editor
// carries out and the state foresees while the editor has not opened them yet.

#include "miditools/scripts/UnsavedScripts.h"

#include <gtest/gtest.h>

namespace
{
using Script = UnsavedScripts::Script;
using Open = UnsavedScripts::OpenScript;

juce::URL fileNamed (const char* name)
{
    return juce::URL (juce::File ("/scripts").getChildFile (name));
}

Script script (const char* text, const char* file = nullptr)
{
    return { file != nullptr ? juce::String (juce::File (file).getFileNameWithoutExtension()) : juce::String ("New Script"),
             text, file != nullptr ? fileNamed (file) : juce::URL(), false, false };
}

Script inFront (Script s)  { s.current = true; return s; }
Script running (Script s)  { s.running = true; return s; }

/** Open tabs: as a fresh editor has it, typed into by the user, a saved file's, a saved
    file's changed by the user, and as a restore left it. */
Open fresh()                                    { return { inFront (script ("")), false, false }; }
Open typed (const char* text)                   { return { script (text), true, false }; }
Open saved (const char* file, const char* text) { return { script (text, file), false, false }; }
Open changed (const char* file, const char* text) { return { script (text, file), true, false }; }
Open restoredTab (const char* text)             { return { script (text), true, true }; }
Open front (Open o)                             { o.script.current = true; return o; }
Open runs (Open o)                              { o.script.running = true; return o; }

/** A placement as text: "o1" an open tab left alone, "o1=r0" an open tab that holds
    restored script 0 already, "o1<r0" an open tab that takes it, "n<r0" a new tab. */
std::string describe (const UnsavedScripts::Placement& p)
{
    std::string s = p.open >= 0 ? "o" + std::to_string (p.open) : std::string ("n");
    if (p.restored >= 0)
        s += (p.fills ? "<r" : "=r") + std::to_string (p.restored);
    return s;
}

/** A state's scripts as text: "*" before the one in front, "!" before the running one. */
std::vector<std::string> describe (const std::vector<Script>& scripts)
{
    std::vector<std::string> texts;
    for (const auto& s : scripts)
        texts.push_back (std::string (s.current ? "*" : "") + (s.running ? "!" : "") + s.text.toStdString());
    return texts;
}
} // namespace

TEST (UnsavedScriptsMerge, EachRestoredScriptFindsOnePlaceAndTheStateFollows)
{
    struct Case
    {
        const char* what;
        std::vector<Open> open;
        std::vector<Script> restored;
        std::vector<std::string> tabs;
        int current;
        std::vector<std::string> state;
    };

    const Case cases[] = {
        { "into the empty tab a fresh editor starts with, the rest after it",
          { fresh() }, { script ("A"), inFront (script ("B")) },
          { "o0<r0", "n<r1" }, 1, { "A", "*B" } },
        { "beside the user's typed work, which stays in front",
          { front (typed ("mine")) }, { script ("A") },
          { "o0", "n<r0" }, 0, { "*mine", "A" } },
        { "a script the user has open already opens once",
          { front (typed ("A")) }, { script ("A") },
          { "o0=r0" }, 0, { "*A" } },
        { "an unchanged open tab equal to a restored script stays saved: its file holds it",
          { front (saved ("Organ.js", "A")) }, { inFront (script ("A", "Organ.js")) },
          { "o0=r0" }, 0, {} },
        { "a saved script's unchanged tab takes its unsaved text",
          { saved ("Organ.js", "A") }, { script ("A louder", "Organ.js") },
          { "o0<r0" }, 0, { "*A louder" } },
        { "a file's tab the user changed keeps the user's text; the restored one opens beside it",
          { front (changed ("Organ.js", "mine")) }, { script ("A", "Organ.js") },
          { "o0", "n<r0" }, 0, { "*mine", "A" } },
        { "a restore replaces the untouched scripts of the restore before it",
          { front (restoredTab ("X")), typed ("mine") }, { inFront (script ("Z")) },
          { "o1", "n<r0" }, 1, { "mine", "*Z" } },
        { "a script both restores hold stays where it is",
          { restoredTab ("W"), front (restoredTab ("X")) }, { script ("X") },
          { "o1=r0" }, 0, { "*X" } },
        { "a state without scripts closes those of the restore before it",
          { front (restoredTab ("X")), typed ("mine") }, {},
          { "o1" }, 0, { "*mine" } },
        { "the same script twice in a state opens once",
          { fresh() }, { script ("A"), script ("A") },
          { "o0<r0" }, 0, { "*A" } },
        { "open tabs keep their places, a file's tab takes its text where it stands, new ones follow in order",
          { typed ("U"), saved ("Organ.js", "F"), front (typed ("V")) },
          { script ("B"), script ("F louder", "Organ.js"), script ("C") },
          { "o0", "o1<r1", "o2", "n<r0", "n<r2" }, 2, { "U", "F louder", "*V", "B", "C" } },
        { "a front tab that holds a saved script is not the empty one",
          { front (saved ("Organ.js", "F")) }, { script ("A") },
          { "o0", "n<r0" }, 0, { "A" } },
        { "the script that was running is marked where it goes",
          { front (runs (typed ("mine"))) }, { running (script ("R")) },
          { "o0", "n<r0" }, 0, { "*mine", "!R" } },
        { "without a running script among the restored ones the mark stays",
          { front (runs (typed ("mine"))) }, { script ("A") },
          { "o0", "n<r0" }, 0, { "*!mine", "A" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto merge = UnsavedScripts::merge (c.open, c.restored);

        std::vector<std::string> tabs;
        for (const auto& p : merge.tabs)
            tabs.push_back (describe (p));

        EXPECT_EQ (tabs, c.tabs);
        EXPECT_EQ (merge.current, c.current);
        EXPECT_EQ (describe (UnsavedScripts::unsavedAfter (merge, c.open, c.restored)), c.state);

        // Merging the same state into what the merge left changes nothing: a host that
        // restores a project twice opens and closes nothing the second time.
        std::vector<Open> after;
        for (const auto& p : merge.tabs)
        {
            Open o = p.open >= 0 && ! p.fills ? c.open[(size_t) p.open] : Open { c.restored[(size_t) p.restored], true, true };
            o.script.current = false;
            after.push_back (o);
        }
        const auto again = UnsavedScripts::merge (after, c.restored);
        for (size_t i = 0; i < again.tabs.size(); ++i)
            EXPECT_FALSE (again.tabs[i].fills) << "tab " << i;
        EXPECT_EQ (again.tabs.size(), merge.tabs.size());
    }
}
