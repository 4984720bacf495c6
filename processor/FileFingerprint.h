#pragma once

#include <juce_core/juce_core.h>

/** What a file held when it was last read or written: whether it existed, its length
    and a hash of its bytes. Two instances that share the settings folder compare the
    file with the fingerprint they remember, so that one never writes its stale copy
    over what the other has written in the meantime. */
struct FileFingerprint
{
    bool exists = false;
    juce::int64 size = 0;
    juce::uint64 hash = 0;

    static FileFingerprint of (const juce::File& file);
    static FileFingerprint ofBytes (const void* data, size_t numBytes);

    bool operator== (const FileFingerprint& other) const noexcept
    {
        return exists == other.exists && size == other.size && hash == other.hash;
    }

    bool operator!= (const FileFingerprint& other) const noexcept { return ! operator== (other); }
};
