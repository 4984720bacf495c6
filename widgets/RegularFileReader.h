#pragma once

#include <juce_core/juce_core.h>

/** Reads a local file that pages and images name, refusing what is not an ordinary file.

    Paths in page text are not trusted to name something readable in bounded time: a device
    such as /dev/zero, a pipe or a huge file would otherwise be read without end. Only regular
    files (links followed) of at most maxBytes are read.
*/
struct RegularFileReader
{
    /** The cap for pages and the images they show. */
    static constexpr juce::int64 defaultMaxBytes = 64 * 1024 * 1024;

    /** True and the whole file in data when the file is regular and not larger than maxBytes;
        false and data left empty otherwise. */
    static bool read (const juce::File& file, juce::MemoryBlock& data,
                      juce::int64 maxBytes = defaultMaxBytes);
};
