#pragma once

#include <juce_core/juce_core.h>

/** What a file command's act step leaves for the editor to show: a dialog of the shared
    dialog window (type, title, text), and what changed. The act steps touch files, the
    bank and the players but no component, so they run the same in the editor and in a
    test. */
struct CommandOutcome
{
    /** The dialog type of the shared dialog window; -1 shows nothing. */
    int dialogType = -1;
    juce::String title, text;

    /** The bank was replaced: the table is rebuilt and program 0 selected. */
    bool bankReplaced = false;

    /** The name of a program loaded into the temporary program, for the selector. */
    juce::String importedProgramName;

    bool showsDialog() const noexcept { return dialogType >= 0; }

    static CommandOutcome nothing() { return {}; }

    static CommandOutcome dialog (int type, const juce::String& title, const juce::String& text)
    {
        CommandOutcome outcome;
        outcome.dialogType = type;
        outcome.title = title;
        outcome.text = text;
        return outcome;
    }
};
