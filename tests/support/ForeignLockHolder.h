#pragma once

#include "core/files/FolderLock.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

/** Another process that holds a folder's lock, as another organ between its reading and
    its writing of a shared file (or one stopped there) does: a child of the test that
    takes the lock on the folder's lock file and keeps it until released or destroyed.
    The child makes only system calls, safe after a fork from a process with threads. */
class ForeignLockHolder
{
public:
    explicit ForeignLockHolder (const juce::File& folder)
    {
        folder.createDirectory();
        const std::string path = UserFiles::FolderLock::lockFileOf (folder).getFullPathName().toStdString();

        int ready[2], hold[2];
        if (::pipe2 (ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2 (hold, O_CLOEXEC) != 0)
        {
            ::close (ready[0]);
            ::close (ready[1]);
            return;
        }

        pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (hold[1]);
            const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            char answer = (fd >= 0 && ::syscall (SYS_flock, fd, LOCK_EX) == 0) ? 'L' : 'F';
            (void) ! ::write (ready[1], &answer, 1);
            char none;
            while (::read (hold[0], &none, 1) > 0) {}
            ::_exit (0);
        }

        ::close (ready[1]);
        ::close (hold[0]);
        releaseEnd = hold[1];

        char answer = 0;
        held = pid > 0 && ::read (ready[0], &answer, 1) == 1 && answer == 'L';
        ::close (ready[0]);
    }

    ~ForeignLockHolder() { release(); }

    /** Whether the child holds the lock. */
    bool isHolding() const noexcept { return held; }

    /** Lets the lock go and waits for the child to end. */
    void release()
    {
        if (releaseEnd >= 0)
            ::close (releaseEnd);
        releaseEnd = -1;

        if (pid > 0)
        {
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        pid = -1;
        held = false;
    }

private:
    pid_t pid = -1;
    int releaseEnd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ForeignLockHolder)
};
