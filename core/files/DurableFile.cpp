#include "core/files/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace UserFiles
{
namespace
{
    juce::String errorText (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** A temporary file, and a descriptor that holds its lock until it has its name:
        the next start's cleaning passes over a file whose writer lives. */
    struct Temporary
    {
        juce::File file;
        int lockHolder = -1;

        Temporary() = default;
        Temporary (const Temporary&) = delete;
        Temporary (Temporary&& other) noexcept : file (other.file), lockHolder (std::exchange (other.lockHolder, -1)) {}
        ~Temporary() { if (lockHolder >= 0) ::close (lockHolder); }
    };

    /** The names the organ's writers give their temporary files: ".<name>.writing-<hex>"
        and ".<name>.making-<hex>". */
    bool isTemporaryName (const juce::String& name)
    {
        if (! name.startsWithChar ('.'))
            return false;
        for (const auto* kind : { ".writing-", ".making-" })
        {
            const int at = name.lastIndexOf (kind);
            if (at <= 0)
                continue;
            const auto hex = name.substring (at + (int) std::strlen (kind));
            if (hex.isNotEmpty() && hex.length() <= 8 && hex.containsOnly ("0123456789abcdef"))
                return true;
        }
        return false;
    }

    /** The temporary file beside the target, whole and synced, or an empty File with the
        reason. */
    Temporary writeTemporary (const juce::File& target, const void* data, size_t numBytes, juce::String& problem)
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
        ::flock (fd, LOCK_EX | LOCK_NB);

        const auto fail = [&] (const juce::String& why)
        {
            ::close (fd);
            ::unlink (temporary.getFullPathName().toRawUTF8());
            problem = target.getFullPathName() + " could not be written: " + why;
            return Temporary();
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

        Temporary made;
        made.lockHolder = ::dup (fd);
        if (::close (fd) != 0)
        {
            const int error = errno;
            ::unlink (temporary.getFullPathName().toRawUTF8());
            problem = target.getFullPathName() + " could not be written: " + errorText (error);
            return {};
        }
        made.file = temporary;
        return made;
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

int DurableFile::nameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto destination = to.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;

    // A file system without that kind of rename (NFS, some FUSE ones): a hard link is
    // made only where no name is, too.
    if (::link (source, destination) != 0)
        return errno;
    ::unlink (source);
    return 0;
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

    const auto made = writeTemporary (target, data, numBytes, problem);
    const auto& temporary = made.file;
    if (temporary == juce::File())
        return false;

    // The name is taken in one step that never replaces what is there (a file another
    // program made meanwhile, a link).
    const auto from = temporary.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    if (const int error = nameWithoutReplacing (temporary, target); error != 0)
    {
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

bool DurableFile::replace (const juce::File& target, const void* data, size_t numBytes, juce::String& problem,
                           bool* replacedAnyway)
{
    if (replacedAnyway != nullptr)
        *replacedAnyway = false;

    struct stat there {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &there) == 0 && ! S_ISREG (there.st_mode))
    {
        problem = target.getFullPathName()
                  + (S_ISLNK (there.st_mode) ? " is a link to elsewhere: nothing is written through it" : " is not a regular file");
        return false;
    }

    const auto made = writeTemporary (target, data, numBytes, problem);
    const auto& temporary = made.file;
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

    // The new bytes have the name now, whatever the folder's sync says.
    juce::String notSynced;
    if (syncFolder (target.getParentDirectory(), notSynced))
        return true;
    if (replacedAnyway != nullptr)
        *replacedAnyway = true;
    problem = target.getFullPathName() + " was replaced, but " + notSynced + ": a power cut may bring back what it held before";
    return false;
}

int DurableFile::removeAbandonedTemporaries (const juce::File& folder)
{
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return 0;

    // Only what a writer left when it died: a file of ours that nobody holds and that was
    // last written long enough ago that no writer can be about to lock it.
    const auto now = ::time (nullptr);
    int removed = 0;
    for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, ".*"))
    {
        const auto name = entry.getFileName();
        if (! isTemporaryName (name))
            continue;
        const int fd = ::openat (folderFd, name.toRawUTF8(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {}, named {};
        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtime >= abandonedAfterSeconds && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat (folderFd, name.toRawUTF8(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == info.st_dev && named.st_ino == info.st_ino
            && ::unlinkat (folderFd, name.toRawUTF8(), 0) == 0)
            ++removed;
        ::close (fd);
    }
    if (removed > 0)
        ::fsync (folderFd);
    ::close (folderFd);
    return removed;
}
}
