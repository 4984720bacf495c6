#include "core/files/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFiles
{
namespace
{
    juce::String errorText (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** The temporary file beside the target, whole and synced, or an empty File with the
        reason. */
    juce::File writeTemporary (const juce::File& target, const void* data, size_t numBytes, juce::String& problem)
    {
        const auto folder = target.getParentDirectory();
        juce::File temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
        {
            temporary = folder.getChildFile ("." + target.getFileName() + ".writing-"
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 && errno != EEXIST)
            {
                problem = "the folder " + folder.getFullPathName() + " " + DurableFile::describeFolderError (errno);
                return {};
            }
        }
        if (fd < 0)
        {
            problem = "no temporary file could be made in " + folder.getFullPathName();
            return {};
        }

        const auto fail = [&] (const juce::String& why)
        {
            ::close (fd);
            ::unlink (temporary.getFullPathName().toRawUTF8());
            problem = target.getFullPathName() + " could not be written: " + why;
            return juce::File();
        };

        // Every write's result: a write may take fewer bytes than it was given (a size
        // limit reached, a disk filling up) and tell why only at the next one.
        const auto* bytes = static_cast<const char*> (data);
        size_t done = 0;
        while (done < numBytes)
        {
            const auto written = ::write (fd, bytes + done, numBytes - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail ("only " + juce::String ((juce::int64) done) + " of " + juce::String ((juce::int64) numBytes)
                             + " bytes could be written (" + (written < 0 ? errorText (errno) : juce::String ("no room")) + ")");
            done += (size_t) written;
        }

        if (::fsync (fd) != 0)
            return fail ("it could not be synced to the disk (" + errorText (errno) + ")");

        struct stat info {};
        if (::fstat (fd, &info) != 0)
            return fail (errorText (errno));
        if ((juce::uint64) info.st_size != (juce::uint64) numBytes)
            return fail ("the disk holds " + juce::String ((juce::int64) info.st_size) + " of its "
                         + juce::String ((juce::int64) numBytes) + " bytes");

        if (::close (fd) != 0)
        {
            const int error = errno;
            ::unlink (temporary.getFullPathName().toRawUTF8());
            problem = target.getFullPathName() + " could not be written: " + errorText (error);
            return {};
        }
        return temporary;
    }
}

juce::String DurableFile::describeFolderError (int error)
{
    if (error == EROFS || error == EACCES || error == EPERM)
        return "is read-only (" + errorText (error) + ")";
    if (error == ENOENT || error == ENOTDIR)
        return "does not exist";
    return "takes no new file (" + errorText (error) + ")";
}

bool DurableFile::syncFolder (const juce::File& folder, juce::String& problem)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        problem = "the folder " + folder.getFullPathName() + " could not be opened to sync it (" + errorText (errno) + ")";
        return false;
    }

    // A file system that cannot sync a folder says so with EINVAL: its names are as safe
    // as it makes them.
    const bool synced = ::fsync (fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close (fd);
    if (! synced)
        problem = "the folder " + folder.getFullPathName() + " could not be synced to the disk (" + errorText (error) + ")";
    return synced;
}

bool DurableFile::writeNew (const juce::File& target, const void* data, size_t numBytes, juce::String& problem, bool* nameTaken)
{
    if (nameTaken != nullptr)
        *nameTaken = false;

    struct stat there {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &there) == 0)
    {
        if (nameTaken != nullptr)
            *nameTaken = true;
        problem = target.getFullPathName() + " exists already";
        return false;
    }

    const auto temporary = writeTemporary (target, data, numBytes, problem);
    if (temporary == juce::File())
        return false;

    // The name is taken in one step that never replaces what is there (a file another
    // program made meanwhile, a link).
    const auto from = temporary.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    int named = ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (named != 0 && errno == EINVAL)
    {
        // A file system without that kind of rename: a hard link is made only where no
        // name is, too.
        named = ::link (from, to);
        if (named == 0)
            ::unlink (from);
    }
    if (named != 0)
    {
        const int error = errno;
        ::unlink (from);
        if (error == EEXIST && nameTaken != nullptr)
            *nameTaken = true;
        problem = target.getFullPathName() + " could not be given its name (" + errorText (error) + ")";
        return false;
    }

    // Whole on the disk, but its name is not yet: without it a power cut leaves nothing,
    // and whoever relies on the file must not go on as if it were kept.
    if (! syncFolder (target.getParentDirectory(), problem))
    {
        ::unlink (to);
        return false;
    }
    return true;
}

bool DurableFile::replace (const juce::File& target, const void* data, size_t numBytes, juce::String& problem)
{
    struct stat there {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &there) == 0 && ! S_ISREG (there.st_mode))
    {
        problem = target.getFullPathName()
                  + (S_ISLNK (there.st_mode) ? " is a link to elsewhere: nothing is written through it" : " is not a regular file");
        return false;
    }

    const auto temporary = writeTemporary (target, data, numBytes, problem);
    if (temporary == juce::File())
        return false;

    // A rename replaces the name itself: a link put there since the check is replaced,
    // never the file it leads to.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        ::unlink (temporary.getFullPathName().toRawUTF8());
        problem = target.getFullPathName() + " could not be replaced (" + errorText (error) + ")";
        return false;
    }

    return syncFolder (target.getParentDirectory(), problem);
}
}
