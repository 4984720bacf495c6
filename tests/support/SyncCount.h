#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/** The syncs (fsync and fdatasync) the test program asked of each file and folder: what
    a power cut would have found on the disk is what was synced, and a file's count is
    work the code cannot claim without doing it. The test program replaces the C
    library's fsync and fdatasync with ones that note the path of the descriptor (as the
    system names it at the time of the call) and hand the sync on to the system. */
namespace SyncCount
{
    /** Syncs of this file or folder so far, by whichever thread, since the program began
        (a file synced under another name, then renamed, counts under the name it had). */
    std::uint64_t of (const juce::File& file);

    /** Syncs of files and folders whose path starts with `folder`'s, itself included. */
    std::uint64_t under (const juce::File& folder);

    /** Syncs of files whose name ends in `suffix`, wherever they are. */
    std::uint64_t ofNamesEndingIn (const std::string& suffix);
}

/** The syncs of one file or folder (by the path the system names it by) fail with EIO
    for as long as an object of this lives, as a failing disk or a network file system
    makes them fail; the others go on. */
class ScopedFailingSyncs
{
public:
    explicit ScopedFailingSyncs (const juce::File& file);
    ~ScopedFailingSyncs();

private:
    std::string path;
};
