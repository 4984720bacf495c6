/*
 * Holds a folder open as a directory descriptor that was never reached through a link, and lists,
 * removes and opens its entries relative to that descriptor. A link put at the folder's name later
 * does not redirect them. HeldFile::take opens an entry relative to the folder, checks and locks
 * it, makes sure the name still names that same file, and reads it whole. The lock lasts as long
 * as the HeldFile's descriptor is open.
 */
#include "core/files/OwnFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace UserFiles
{
OwnFolder::~OwnFolder()
{
    if (fd >= 0)
        ::close (fd);
}

// The source is left at -1, so only one destructor closes the descriptor.
OwnFolder::OwnFolder (OwnFolder&& other) noexcept : fd (std::exchange (other.fd, -1))
{
}

juce::String OwnFolder::linkProblem (const juce::File& folder)
{
    struct stat info {};
    // lstat looks at the name itself, not its target. A missing folder gives an empty string.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
        return "the folder " + folder.getFullPathName() + " is a link to elsewhere: nothing is written through it";
    return {};
}

bool OwnFolder::open (const juce::File& folder)
{
    if (fd >= 0)
        ::close (fd);
    // O_NOFOLLOW fails when a link stands at the name; O_DIRECTORY fails when it is no folder.
    fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0;
}

std::vector<std::string> OwnFolder::names (const std::function<bool (const std::string&)>& accept) const
{
    std::vector<std::string> found;
    if (fd < 0)
        return found;
    // fdopendir takes the descriptor it is given, and closedir closes it: the copy keeps `fd`
    // open.
    const int listed = ::dup (fd);
    if (listed < 0)
        return found;
    DIR* dir = ::fdopendir (listed);
    if (dir == nullptr)
    {
        ::close (listed);
        return found;
    }
    // The entries "." and ".." are passed to `accept` like any other name.
    while (const auto* entry = ::readdir (dir))
        if (accept (entry->d_name))
            found.emplace_back (entry->d_name);
    ::closedir (dir);
    return found;
}

void OwnFolder::remove (const std::string& name) const
{
    if (fd >= 0)
        ::unlinkat (fd, name.c_str(), 0);
}

void OwnFolder::sync() const
{
    if (fd >= 0)
        ::fsync (fd);
}

//==============================================================================
OwnFolder::HeldFile::HeldFile (HeldFile&& other) noexcept
    : fd (std::exchange (other.fd, -1)), name (std::move (other.name)), content (std::move (other.content))
{
}

OwnFolder::HeldFile::~HeldFile()
{
    if (fd >= 0)
        ::close (fd);
}

bool OwnFolder::HeldFile::take (const OwnFolder& folder, const std::string& fileName, juce::int64 maxBytes, bool onlyPrivate)
{
    if (folder.fd < 0 || fd >= 0)
        return false;

    fd = ::openat (folder.fd, fileName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Read-only is enough, because flock needs no write access.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::openat (folder.fd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {}, named {};
    // With onlyPrivate, a mode of 0644 gives 0644 & 077 = 044, so the file is refused. Only one
    // name (st_nlink == 1) is accepted. The final dev/inode check refuses a file renamed or
    // replaced between the open and the lock.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid()
        || (juce::int64) info.st_size > maxBytes || (onlyPrivate && (info.st_mode & 077) != 0)
        || ::flock (fd, LOCK_EX | LOCK_NB) != 0
        || ::fstatat (folder.fd, fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
        return false;

    content.setSize ((size_t) info.st_size);
    size_t total = 0;
    while (total < content.getSize())
    {
        const auto got = ::pread (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total, (off_t) total);
        if (got < 0 && errno == EINTR)
            continue;
        // A read that ends early (0 bytes) fails the take.
        if (got <= 0)
            return false;
        total += (size_t) got;
    }
    name = fileName;
    return true;
}
} // namespace UserFiles
