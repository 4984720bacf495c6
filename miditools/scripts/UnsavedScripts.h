#pragma once

#include "miditools/scripts/ScriptSwitch.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The scripts whose typed text is not in their files yet, as the instrument's state keeps
    them: quitting the program, or a host saving its project, must not lose that work, and
    neither can wait for the user to answer a question first.

    The script editor hands a description of its tabs over on the message thread after
    every change; the state reads it from whichever thread the host asks on. The scripts a
    restored state brings wait for the message thread to open them in the editor; until
    then the state holds what the editor will hold once it has, so a host that saves right
    after it restored gets back what it gave.

    A restore replaces what the restore before it brought: the scripts of the earlier state
    that nobody has touched since are closed, while every script the user has typed into
    or saved stays open (and unsaved text of the user's stays in the state). Restoring a
    project is asking for that project's scripts, not for those of the one before it, and
    what the user did in between is their own work. Where each restored script goes, and
    which open script closes, is decided by one merge (see merge), which both the editor
    and the state follow. */
class UnsavedScripts
{
public:
    struct Script
    {
        juce::String title;
        juce::String text;
        juce::URL file;         // empty for a script that was never saved
        bool current = false;   // the tab that was in front
        bool running = false;   // the script whose directives were in use

        /** The same script: title, file and text alike. */
        bool isSameAs (const Script& other) const;
    };

    /** An open script (an editor tab) as the merge sees it. */
    struct OpenScript
    {
        Script script;             // its text as it stands now; `current` for the tab in front
        bool unsaved = false;      // changed since it was opened, created or last written
        bool asRestored = false;   // holds what a restore put there, untouched since
    };

    /** One tab after a restore, in tab order. */
    struct Placement
    {
        int open = -1;        // the open tab it is; -1 for a new tab
        int restored = -1;    // the restored script it holds; -1 for an open tab left alone
        bool fills = false;   // the restored text goes into it (it did not hold it already)
    };

    struct Merge
    {
        std::vector<Placement> tabs;
        int current = -1;   // index into tabs of the tab in front; -1 when there are none
        int running = -1;   // the tab of the restored script that was running; -1 for none
    };

    /** Where the scripts of a restored state go among the open ones:
        - a script that is open already (title, file and text alike) stays in its tab,
          also when several restored scripts are that same one;
        - a script of a file goes into the open tab of that file when the tab holds no
          work of the user's (unchanged since written, or as a restore left it);
        - otherwise into the empty tab a fresh editor starts with, when it is in front;
        - otherwise into a new tab, after the open ones, in the state's order.
        Open scripts that an earlier restore brought and nobody touched since close, unless
        the new state holds them too. The last restored script that was in front comes to
        the front; without one the tab in front stays there, or the first tab is. */
    static Merge merge (const std::vector<OpenScript>& open, const std::vector<Script>& restored);

    /** The scripts with unsaved text once the merge is carried out, in tab order: what the
        state holds. A restored script that was running marks where it went as running. */
    static std::vector<Script> unsavedAfter (const Merge& merge, const std::vector<OpenScript>& open,
                                             const std::vector<Script>& restored);

    /** Every tab once the merge is carried out, in tab order. */
    static std::vector<OpenScript> tabsAfter (const Merge& merge, const std::vector<OpenScript>& open,
                                              const std::vector<Script>& restored);

    /** The scripts with unsaved text among open ones (a script without a file and without
        text holds nothing to keep). */
    static std::vector<Script> unsavedAmong (const std::vector<OpenScript>& open);

    /** The name of the element that holds them in the state document. */
    static constexpr const char* tagName = "UnsavedScripts";

    /** How much text is kept at most, all scripts together: as much as one script file
        may hold. Scripts past it stay out, so that the state (and the standalone
        program's settings file that carries it) stays readable. */
    static constexpr size_t maxTotalBytes = 8 * 1024 * 1024;

    /** How many scripts a restored state opens at most: far more than anyone keeps open,
        and few enough that every one gets a tab and an editor at once. */
    static constexpr int maxScripts = 256;

    /** Message thread: the editor's tabs as they are now. */
    void set (std::vector<OpenScript> tabs);

    /** Any thread: the scripts a restored state brought, on their way to the editor, how
        many it held past maxScripts, and the processor's switch it held (nothing for a
        state saved before the switch went into it). They take the place of scripts that
        an earlier restore queued and the editor has not opened yet. Gives the restore's
        number. */
    juce::uint64 queue (std::vector<Script> restored, int leftOut, std::optional<ScriptSwitch> processorSwitch = {});

    struct Queued
    {
        juce::uint64 number = 0;
        std::vector<Script> scripts;
        int leftOut = 0;
        std::optional<ScriptSwitch> processorSwitch;
    };

    /** Message thread: a copy of the queued restore; it stays queued. Number 0 when none. */
    Queued getQueued() const;

    /** Message thread: the editor has opened restore `number` and its tabs are now as
        `tabs` describes; both change in one step, so that no save in between sees the
        restored scripts twice or not at all. A later restore stays queued. */
    void opened (juce::uint64 number, std::vector<OpenScript> tabs);

    /** Any thread: the element for the state, or nullptr when no script holds unsaved
        text: the editor's scripts, merged with the queued ones as the editor will merge
        them. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** What the state keeps of the script processor, from one look at the editor's tabs
        and the queued restore: the unsaved scripts (as createXml) and the switch. The
        switch is the queued restore's when it held one; otherwise `enabled` (the
        processor's own switch, read during that look) with the file of the script marked
        running. The editor switches the processor before it hands its tabs over (see
        opened), so that a save never sees a restore's scripts with the switch from
        before it, or the other way round. */
    struct StateParts
    {
        std::unique_ptr<juce::XmlElement> scripts;
        ScriptSwitch processorSwitch;
    };
    StateParts createStateParts (const std::atomic<bool>& enabled) const;

    /** The scripts an element of the state holds (none for another element), at most
        maxScripts; `leftOut`, when given, counts those past it. */
    static std::vector<Script> fromXml (const juce::XmlElement& element, int* leftOut = nullptr);

private:
    /** The element of these scripts, as many as maxTotalBytes holds; nullptr for none. */
    static std::unique_ptr<juce::XmlElement> toXml (const std::vector<Script>& scripts);

    mutable std::mutex lock;
    std::vector<OpenScript> tabs;
    Queued queued;
    juce::uint64 lastNumber = 0;
};
