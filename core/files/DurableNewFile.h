#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
    /** Writes a new file that must outlive a loss of power once this returns true: the
        bytes go under a hidden name of the same folder, are synced, and the file takes
        its name in one step that never replaces another file (false when one has it);
        then the folder is synced, so that the name lasts too. The reason for a false, when
        `problem` is given. */
    bool writeNewDurably (const juce::File& target, const void* data, size_t numBytes, juce::String* problem = nullptr);
}
