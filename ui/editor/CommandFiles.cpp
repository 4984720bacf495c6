#include "ui/editor/CommandFiles.h"

#include "core/files/UserFiles.h"

#include <cstring>

namespace CommandFiles
{
bool writeText (const juce::File& target, const juce::String& text)
{
    // The document's bytes alone: a zero byte after them is not XML, and other tools
    // refuse the file for it.
    return writeBinary (target, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool writeBinary (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    return UserFiles::replaceWithData (target, bytes.getData(), bytes.getSize());
}

bool readBytes (const juce::File& source, juce::MemoryBlock& bytes, juce::String* problem)
{
    const auto outcome = UserFiles::read (source, bytes, maxReadBytes);

    if (problem != nullptr)
        *problem = outcome == UserFiles::Outcome::ok ? juce::String() : UserFiles::describe (outcome);

    return outcome == UserFiles::Outcome::ok;
}

juce::String refusal (const juce::File& source, juce::int64 maxBytes)
{
    const auto outcome = UserFiles::check (source, maxBytes);
    return outcome == UserFiles::Outcome::ok ? juce::String() : UserFiles::describe (outcome);
}

juce::String readText (const juce::File& source, juce::String* problem)
{
    juce::MemoryBlock bytes;
    if (! readBytes (source, bytes, problem))
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* end = static_cast<const char*> (std::memchr (data, 0, bytes.getSize()));
    const auto length = end != nullptr ? (size_t) (end - data) : bytes.getSize();
    // Decoded as the bank reads its file, never taken as UTF-8 on trust: a byte-order
    // mark is dropped, a file written by an older program in ISO 8859-1 keeps its names,
    // and a multi-byte sequence cut off by the end of the bytes is not read beyond them.
    return UserFiles::decode (data, length);
}

juce::String folderOf (const juce::File& chosen)
{
    return chosen.getParentDirectory().getFullPathName();
}
}
