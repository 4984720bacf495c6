/*
 * Writes a new file so that, once true is returned, both its bytes and its name are meant to
 * survive a power cut. The bytes go to the hidden sibling ".<name>.making", are written in full,
 * synced and closed. Only then does the file take its name, in a rename that never replaces
 * anything, and the folder is synced after that. Any failure before the name is taken removes the
 * temporary file and passes the reason out through `problem`.
 */
#include "core/files/DurableNewFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace UserFiles
{
namespace
{
    bool writeAll (int fd, const char* data, size_t size)
    {
        // A write may take fewer bytes than it was given, so the loop goes on from where it
        // stopped; an interrupted write (EINTR) is tried again.
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= (size_t) written;
        }
        return true;
    }

    bool syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync (fd) == 0;
        ::close (fd);
        return synced;
    }
}

bool writeNewDurably (const juce::File& target, const void* data, size_t numBytes, juce::String* problem)
{
    const auto fail = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return false;
    };

    const auto folder = target.getParentDirectory();
    const auto temporary = folder.getChildFile ("." + target.getFileName() + ".making");
    // O_EXCL with O_NOFOLLOW makes the call fail when anything, a link included, already has the
    // temporary name, so nothing is ever written through another file.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail (std::strerror (errno));

    const bool written = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    // The error is read before close, which may change errno.
    const int error = errno;
    const bool closed = ::close (fd) == 0;
    if (! written || ! closed)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return fail (written ? juce::String ("it could not be closed") : juce::String (std::strerror (error)));
    }

    // RENAME_NOREPLACE fails with EEXIST when the target exists, leaving that file as it was.
    if (::renameat2 (AT_FDCWD, temporary.getFullPathName().toRawUTF8(), AT_FDCWD, target.getFullPathName().toRawUTF8(),
                     RENAME_NOREPLACE) != 0)
    {
        const auto why = juce::String (std::strerror (errno));
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return fail (why);
    }

    syncFolder (folder);
    return true;
}
}
