#pragma once

#include <juce_core/juce_core.h>

/** How the file commands write and read their files. Text files are the text's UTF-8
    bytes followed by one zero byte; every write replaces the file as a whole (written
    aside, then renamed into place), so an existing file is never appended to and a failed
    write leaves it as it was. */
namespace CommandFiles
{
    bool writeText (const juce::File& target, const juce::String& text);
    bool writeBinary (const juce::File& target, const juce::MemoryBlock& bytes);

    /** The file's text up to its first zero byte, read as UTF-8; empty when it cannot be
        read. */
    juce::String readText (const juce::File& source);

    /** The whole file; false when it cannot be read. */
    bool readBytes (const juce::File& source, juce::MemoryBlock& bytes);

    /** The folder part of a chosen file, as the remembered folders keep it. */
    juce::String folderOf (const juce::File& chosen);
}
