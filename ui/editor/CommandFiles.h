#pragma once

#include "core/files/UserFiles.h"

#include <juce_core/juce_core.h>

/** How the file commands write and read their files. Text files are the text's UTF-8
    bytes, nothing after them, so that other programs read them as the documents they
    are; files written by earlier versions end with a zero byte, which reading takes as
    the end of the text. Every write replaces the file as a whole (written aside, then
    renamed into place), so an existing file is never appended to and a failed write
    leaves it as it was. */
namespace CommandFiles
{
    bool writeText (const juce::File& target, const juce::String& text);
    bool writeBinary (const juce::File& target, const juce::MemoryBlock& bytes);

    /** Larger than any program, bank or map file: a chosen file above it is refused
        instead of being read into memory whole. */
    constexpr juce::int64 maxReadBytes = UserFiles::maxFileBytes;

    /** The file's text up to its first zero byte, decoded as the bank's file is (UTF-8
        without its byte-order mark, or ISO 8859-1 when the bytes are no UTF-8); empty
        when it cannot be read. Only a regular file within maxReadBytes is read (a FIFO
        would block, a device never end); the reason of a refusal goes to `problem`
        (when given), e.g. "is not a regular file", and stays empty when the file was
        read. */
    juce::String readText (const juce::File& source, juce::String* problem = nullptr);

    /** The whole file, read as readText reads it; false when it cannot be read. */
    bool readBytes (const juce::File& source, juce::MemoryBlock& bytes, juce::String* problem = nullptr);

    /** Why a chosen file would not be read (as above), without reading it; empty when it
        would be. */
    juce::String refusal (const juce::File& source, juce::int64 maxBytes = maxReadBytes);

    /** The folder part of a chosen file, as the remembered folders keep it. */
    juce::String folderOf (const juce::File& chosen);
}
