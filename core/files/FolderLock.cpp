#include "core/files/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace UserFiles
{
FolderLock::FolderLock (const juce::File& folder, int mostWaitMs)
{
    descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    // Each lock is its own open description of the folder, so threads of one process
    // exclude each other as processes do. A holder keeps it only for one read and write
    // of a small file: the wait is short, and bounded for one that never lets go.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, mostWaitMs);

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return;

        juce::Thread::sleep (1);
    }
}

FolderLock::~FolderLock()
{
    if (descriptor < 0)
        return;

    if (held)
        ::flock (descriptor, LOCK_UN);

    ::close (descriptor);
}
} // namespace UserFiles
