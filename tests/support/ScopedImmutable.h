#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

/** Marks a file or folder immutable for the lifetime of this object, and clears the mark
    again. A folder marked so takes no new file and loses none, so a save into it fails
    as it does on a read-only disk, even for the super-user (whom permissions do not stop).
    Not every file system knows the mark: a test asks `isApplied` and is skipped with a
    message when it was not set. */
class ScopedImmutable
{
public:
    explicit ScopedImmutable (const juce::File& target) : path (target)
    {
        applied = setMark (true);
    }

    ~ScopedImmutable() { release(); }

    /** Clears the mark before the end of the scope. */
    void release()
    {
        if (applied)
            setMark (false);
        applied = false;
    }

    bool isApplied() const noexcept { return applied; }

    static constexpr const char* skipReason =
        "this file system does not take the immutable attribute, and nothing else makes a "
        "folder read-only for the super-user here";

private:
    bool setMark (bool on) const
    {
        const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;

        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return ok;
    }

    juce::File path;
    bool applied = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedImmutable)
};
