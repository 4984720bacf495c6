#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** Holds a folder locked against every other holder of a FolderLock on it, in this
    process and in any other: instances of the organ that read, merge and write a file
    they share take turns, and none writes over what another wrote in between.

    Against other processes the lock is an advisory lock on a small file of its own in
    the folder (lockFileName), opened for writing: a network file system that emulates
    such locks with byte-range locks (NFS) grants an exclusive one only on a file open
    for writing. The holder removes the file as it lets go, so nothing is left beside
    the user's files; a holder that comes to a file another removed meanwhile takes the
    new one.

    Holders in this process are served in the order they came, and keep the lock only
    to read and write a small file: the wait for them is short (bounded all the same).
    The lock of another process is tried at once, or for at most `mostWaitMs`: a holder
    there may hang (a stopped organ between its reading and its writing), and no thread
    that draws or plays waits for it. What to do when the lock is not held is the
    caller's: never write as though it were. */
class FolderLock
{
public:
    enum class State
    {
        held,
        busy,          // another holder has it
        unavailable    // the folder cannot be locked at all (no lock file, no locks there)
    };

    /** Waits at most `mostTurnWaitMs` for holders in this process, then tries the lock of
        other processes, waiting for it at most `mostWaitMs`. */
    explicit FolderLock (const juce::File& folder, int mostWaitMs = 0, int mostTurnWaitMs = defaultTurnWaitMs);
    ~FolderLock();

    bool isHeld() const noexcept { return state == State::held; }
    State getState() const noexcept { return state; }

    /** Whether the lock cannot be had because nothing can be written in the folder at
        all (read-only, or no folder): a write there fails as surely, and is told as a
        write that failed. */
    bool folderRefusesWrites() const noexcept { return refusesWrites; }

    /** Why the lock is not held, to follow the folder's name in a sentence for the
        musician ("is locked by another program ..." or "cannot be locked (...)"); empty
        when it is held. */
    juce::String describe() const;

    /** The file in the folder whose lock is the folder's. */
    static juce::File lockFileOf (const juce::File& folder);
    static constexpr const char* lockFileName = ".ZW6-II.lock";

    /** How long holders in this process are waited for at most, by default. */
    static constexpr int defaultTurnWaitMs = 5000;

private:
    void lockAgainstOtherProcesses (const juce::File& folder, int mostWaitMs);

    int descriptor = -1;
    bool inTurn = false;
    State state = State::busy;
    int problem = 0;   // the error that made the lock unavailable
    bool created = false;   // the lock file was made by this holder
    bool refusesWrites = false;
    juce::File lockFile;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};
} // namespace UserFiles
