#pragma once

#include <juce_core/juce_core.h>

namespace UserFiles
{
/** Holds a folder locked against every other holder of a FolderLock on it, in this
    process and in any other (an advisory lock on the folder itself, so no file of its
    own is left beside the user's): instances of the organ that read, merge and write a
    file they share take turns, and none writes over what another wrote in between.

    Holders in this process are served in the order they came. Waits at most
    `mostWaitMs` for the lock; a lock that cannot be had in that time (a
    file system without locks, a holder that hangs) is not held, and the caller goes on
    as it would alone. */
class FolderLock
{
public:
    explicit FolderLock (const juce::File& folder, int mostWaitMs = 5000);
    ~FolderLock();

    bool isHeld() const noexcept { return held; }

private:
    int descriptor = -1;
    bool inTurn = false, held = false;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};
} // namespace UserFiles
