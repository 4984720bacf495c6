#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** Files that something else will be removed on the strength of (a take set aside before
    its journal goes, the whole of a take a project points to): written whole and proven
    so before they are given their name.

    The bytes go to a temporary file in the target's folder; every write's result is
    checked, the length on the disk must be the length given, the file is synced
    (fsync) and closed without error, and only then does it take its name, after which
    the folder is synced too, so that a power cut finds either no file or all of it. A
    short write (a full disk, a file-size limit) is a failure with its reason, never a
    file that looks kept: the framework's stream forgets a short write when it flushes.

    Nothing here follows a symbolic link at the target's name: a link there is refused
    (replace) or counts as a name taken (writeNew), and the file it leads to is never
    touched. Any thread but the audio thread. */
struct DurableFile
{
    /** Writes the bytes as a new file at `target`, which must be free: false (with the
        reason in `problem`) when anything is there already, a link included, or the
        write failed; nothing is then left behind. `nameTaken` (when given) is set when
        the only failure was that the name is taken, so that a caller can try another. */
    static bool writeNew (const juce::File& target, const void* data, size_t numBytes, juce::String& problem,
                          bool* nameTaken = nullptr);

    /** Writes the bytes in the place of the regular file at `target` (or as a new file
        where nothing is), in one rename: false (with the reason) when a link, a folder or
        anything but a regular file stands there, or the write failed, and the target is
        then as it was; or when the new file took the name but the folder could not be
        synced after it: the target then holds the new bytes (a power cut may still bring
        back the old ones), `problem` says so and `replacedAnyway` (when given) is set. */
    static bool replace (const juce::File& target, const void* data, size_t numBytes, juce::String& problem,
                         bool* replacedAnyway = nullptr);

    /** Gives the file at `from` the name `to` in one step that never replaces what is
        there (a file, a link): 0, or the system's error number (EEXIST when the name is
        taken). Where the file system refuses such a rename (network file systems do),
        a hard link is made instead, which never replaces either, and the old name
        removed. */
    static int nameWithoutReplacing (const juce::File& from, const juce::File& to);

    /** Syncs the folder itself, so that the names made or removed in it outlive a power
        cut. False (with the reason) when it cannot be opened or synced. */
    static bool syncFolder (const juce::File& folder, juce::String& problem);

    /** How long a temporary file nobody holds stays untouched: a writer locks its file
        at once, and a file older than this that no living process holds was left by a
        writer that died. */
    static constexpr long abandonedAfterSeconds = 60;

    /** Removes the temporary files a writer of these (or a JournalFile) left in the
        folder when it was killed: only the names they give them, only files no living
        process holds and untouched for abandonedAfterSeconds, never through a link. The
        number removed. */
    static int removeAbandonedTemporaries (const juce::File& folder);

    /** A short phrase for why a folder takes no new file, for a system error number:
        "is read-only" for a folder or disk that refuses writing, the system's text
        otherwise. */
    static juce::String describeFolderError (int error);
};
}
