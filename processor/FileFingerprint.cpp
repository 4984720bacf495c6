/*
 * Builds fingerprints by hashing a file's bytes with std::hash over a string view, recording
 * existence and length beside the hash.
 */
#include "processor/FileFingerprint.h"
#include "core/files/UserFiles.h"

#include <functional>
#include <string_view>

FileFingerprint FileFingerprint::ofBytes (const void* data, size_t numBytes)
{
    FileFingerprint f;
    f.exists = true;
    f.size = (juce::int64) numBytes;
    f.hash = (juce::uint64) std::hash<std::string_view>() (std::string_view (static_cast<const char*> (data), numBytes));
    return f;
}

FileFingerprint FileFingerprint::of (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // Any outcome but ok, such as a missing file, gives the default fingerprint, whose exists is
    // false.
    if (UserFiles::read (file, bytes, UserFiles::maxFileBytes) != UserFiles::Outcome::ok)
        return {};

    return ofBytes (bytes.getData(), bytes.getSize());
}
