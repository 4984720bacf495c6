#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

namespace UserFiles
{
/** Writes that must wait for a folder's lock (FolderLock) held by another program, done
    on a thread of their own so that no thread that draws or plays waits for it: what an
    instance of the organ going away could not save at once because another program held
    the lock is written here once that program lets go.

    Each write is tried again every few milliseconds; `write` is called with the folder's
    lock held and says whether it is done. When the process ends with writes still
    waiting, they are tried for at most `mostWaitAtEndMs` more; what is still left then
    is given up, each told through its `gaveUp` (from this thread, with why). */
class LockedWriteQueue
{
public:
    static LockedWriteQueue& get();

    /** Queues a write of something in `folder`. */
    void add (const juce::File& folder, std::function<bool()> write, std::function<void (const juce::String& why)> gaveUp);

    /** Writes waiting now (for tests). */
    int getNumWaiting() const;

    /** Waits until no write is waiting or `timeoutMs` passed; true when none is. */
    bool waitUntilDone (int timeoutMs) const;

    static constexpr int retryMs = 20;
    static constexpr int mostWaitAtEndMs = 2000;

    ~LockedWriteQueue();

private:
    LockedWriteQueue() = default;
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::mutex implMutex;

    Impl& getImpl();

    JUCE_DECLARE_NON_COPYABLE (LockedWriteQueue)
};
} // namespace UserFiles
