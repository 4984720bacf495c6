#pragma once

#include <juce_core/juce_core.h>

/** Reading a file that may not be what its name promises: a link to a device or a FIFO
    (which never ends), or something far larger than any file of ours. Only regular files
    are read, and only up to a size cap; the check and the read use one open descriptor,
    so the file cannot be swapped in between. */
namespace RegularFile
{
    enum class Outcome
    {
        ok,
        missing,
        notRegular,
        tooLarge,
        unreadable
    };

    /** Reads the whole file into `bytes` when it is a regular file of at most
        `maxBytes` bytes. */
    Outcome read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes);

    /** The same, as text (a byte-order mark picks the encoding, UTF-8 otherwise). */
    Outcome readText (const juce::File& file, juce::String& text, juce::int64 maxBytes);

    /** Whether the file is a regular file of at most `maxBytes` bytes, without reading it:
        for a file that is then streamed rather than read whole (ok when it is). */
    Outcome check (const juce::File& file, juce::int64 maxBytes);

    /** A short phrase for a refused file, e.g. "is not a regular file". */
    juce::String describe (Outcome outcome);
}
