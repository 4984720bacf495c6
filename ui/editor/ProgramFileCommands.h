#pragma once

#include "ui/editor/CommandOutcome.h"

#include <juce_core/juce_core.h>

class ProgramBank;

/** The act steps of the program menu's file commands: each works on the bank and the
    chosen file and says what to show. The editor runs them when its file dialog closes
    with a file. */
namespace ProgramFileCommands
{
    /** Loads a program document into the bank's temporary program (its values applied,
        the bank file unchanged). */
    CommandOutcome importProgramText (ProgramBank& bank, const juce::String& document);
    CommandOutcome importProgram (ProgramBank& bank, const juce::File& file);
    CommandOutcome exportProgram (ProgramBank& bank, int row, const juce::File& file);

    CommandOutcome importBank (ProgramBank& bank, const juce::File& file);
    CommandOutcome exportBank (ProgramBank& bank, const juce::File& file);

    CommandOutcome exportV1Program (ProgramBank& bank, int row, const juce::File& file);
    CommandOutcome importV1Program (ProgramBank& bank, const juce::File& file);
    CommandOutcome exportV1Bank (ProgramBank& bank, const juce::File& file);
    /** Converts the first-generation bank into a bank document in a temporary file
        ("temp_<hex>.ZW6BankV1import" in the system's temporary folder), which the bank
        then imports. */
    CommandOutcome importV1Bank (ProgramBank& bank, const juce::File& file);

    /** The error shown when an export writes nothing. */
    CommandOutcome exportError();

    /** The error shown when a chosen file is not read at all, with the reason
        ("is not a regular file", "is too large", ...). */
    CommandOutcome refusedFile (const juce::File& file, const juce::String& problem);

    constexpr const char* temporaryBankSuffix = ".ZW6BankV1import";
}
