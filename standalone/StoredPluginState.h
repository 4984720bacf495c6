#pragma once

#include <juce_core/juce_core.h>

namespace QvoStandalone
{
/** The processor state as the standalone settings file keeps it under "filterState": the
    framework's memory-block text (the byte count, a point, then six bits per character). */
namespace StoredPluginState
{
    /** The text turned back into bytes; false, with `bytes` empty, when the byte count is
        no plain decimal number or more than the characters after the point can hold. The
        framework's decoder makes room for whatever count the text names before it reads
        a character: a negative count wraps to nearly the whole address space, and a
        large one costs gigabytes for a few characters of text. */
    bool decode (const juce::String& text, juce::MemoryBlock& bytes);
}
} // namespace QvoStandalone
