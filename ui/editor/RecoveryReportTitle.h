#pragma once

#include <juce_core/juce_core.h>

/** The title of the dialog that tells the processor's file reports: what the reports it
    shows have in common. A report says that a file was kept aside (moved away, or kept
    as a copy), that a file could not be written, or something else about the user's
    files; the title says only what is true of every line. */
namespace RecoveryReportTitle
{
    /** "FILES KEPT ASIDE" when every line tells of a file kept aside, "FILES NOT SAVED"
        when every line tells of a file that could not be written, otherwise "ABOUT YOUR
        FILES". */
    juce::String of (const juce::StringArray& lines);
}
