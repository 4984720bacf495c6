#include "core/files/JournalFile.h"
#include "core/files/DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

    bool sameFile (const struct stat& a, const struct stat& b) noexcept
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
}

JournalFile::~JournalFile()
{
    close();
}

bool JournalFile::create (const juce::File& target, juce::String* problem)
{
    close();
    auto fail = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return false;
    };

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return fail ("the folder " + folder.getFullPathName() + " cannot be made");

    // Made, and locked, under a name nobody looks for; then given its own name in one step
    // that never replaces another file.
    const auto temporary = folder.getChildFile ("." + target.getFileName() + ".making-"
                                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    const int made = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made < 0)
        return fail (errorText (errno));

    // (A file system that refuses no-replace renames gets a hard link: the same file, so
    // the lock goes with it.)
    const int error = ::flock (made, LOCK_EX | LOCK_NB) != 0 ? errno : DurableFile::nameWithoutReplacing (temporary, target);
    if (error != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        ::close (made);
        return fail (errorText (error));
    }

    // Its name outlives a power cut only once the folder is synced: a journal whose
    // name is lost is no journal at the next start.
    juce::String notSynced;
    if (! DurableFile::syncFolder (folder, notSynced))
    {
        ::unlink (target.getFullPathName().toRawUTF8());
        ::close (made);
        return fail (notSynced);
    }

    fd = made;
    file = target;
    return true;
}

JournalFile::Claim JournalFile::claim (const juce::File& existing, juce::MemoryBlock& content, juce::int64 maxBytes,
                                       juce::String* problem)
{
    close();
    content.reset();
    const auto refuse = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return Claim::refused;
    };

    const auto path = existing.getFullPathName().toRawUTF8();
    int opened = ::open (path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (opened < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        opened = ::open (path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);   // still read: the lock needs no writing
    if (opened < 0)
    {
        if (errno == ENOENT)
            return Claim::gone;
        if (errno == ELOOP)
            return refuse ("is a link");
        return refuse ("could not be opened (" + errorText (errno) + ")");
    }

    struct stat info {};
    if (::fstat (opened, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (opened);
        return refuse ("is not a regular file");
    }

    if (::flock (opened, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (opened);
        return Claim::heldElsewhere;
    }

    // Locked: but its owner may have ended cleanly (deleting it) between the opening and
    // the lock. Only the file that still bears the name is claimed.
    struct stat named {};
    if (::fstat (opened, &info) != 0 || ::lstat (path, &named) != 0 || ! sameFile (info, named))
    {
        ::close (opened);
        return Claim::gone;
    }

    // Past the cap only its beginning is read: what lies beyond is told, never
    // thrown away with the file.
    const bool tooLarge = (juce::int64) info.st_size > maxBytes;
    content.setSize ((size_t) juce::jmin ((juce::int64) info.st_size, maxBytes));
    size_t total = 0;
    while (total < content.getSize())
    {
        const auto got = ::pread (opened, static_cast<char*> (content.getData()) + total, content.getSize() - total, (off_t) total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            if (got < 0 && problem != nullptr)
                *problem = "could not be read past its first " + juce::String ((juce::int64) total) + " bytes (" + errorText (errno) + ")";
            break;
        }
        total += (size_t) got;
    }
    const bool cut = total < content.getSize();
    content.setSize (total);

    fd = opened;
    file = existing;
    if (tooLarge && ! cut && problem != nullptr)
        *problem = "is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB, of which only the first were read";
    return tooLarge || cut ? Claim::partial : Claim::claimed;
}

bool JournalFile::writeAll (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        numBytes -= (size_t) written;
    }
    return true;
}

bool JournalFile::restart (const void* data, size_t numBytes)
{
    if (fd < 0 || ::ftruncate (fd, 0) != 0 || ::lseek (fd, 0, SEEK_SET) != 0)
        return false;
    return writeAll (data, numBytes);
}

bool JournalFile::append (const void* data, size_t numBytes)
{
    if (fd < 0 || ::lseek (fd, 0, SEEK_END) < 0)
        return false;
    return writeAll (data, numBytes);
}

bool JournalFile::sync()
{
    return fd >= 0 && ::fdatasync (fd) == 0;
}

juce::File JournalFile::moveAside (const juce::String& suffix, juce::String* problem)
{
    if (fd < 0)
        return {};

    // Renamed while still locked, under a name nobody else takes meanwhile. Past the
    // numbered names, one of the moment's own: a file kept under its own name would be
    // read again at every start.
    const auto name = file.getFileName() + "." + suffix;
    for (int number = 1; number < 100 + 16; ++number)
    {
        const auto ending = number == 1  ? juce::String()
                            : number < 100 ? "(" + juce::String (number) + ")"
                                           : "(" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ")";
        const auto destination = file.getSiblingFile (name + ending);
        const int error = DurableFile::nameWithoutReplacing (file, destination);
        if (error == 0)
        {
            juce::String ignored;
            DurableFile::syncFolder (destination.getParentDirectory(), ignored);
            close();
            return destination;
        }
        if (error != EEXIST)
        {
            if (problem != nullptr)
                *problem = "could not be renamed (" + errorText (error) + ")";
            return {};
        }
    }
    if (problem != nullptr)
        *problem = "could not be renamed: no free name was left";
    return {};
}

bool JournalFile::remove()
{
    if (fd < 0)
        return false;

    // Synced, so that a power cut does not bring back a file whose content is kept
    // elsewhere now (a take would be kept twice).
    const auto folder = file.getParentDirectory();
    const bool removed = ::unlink (file.getFullPathName().toRawUTF8()) == 0;
    close();
    juce::String ignored;
    return removed && DurableFile::syncFolder (folder, ignored);
}

void JournalFile::close()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    file = juce::File();
}
}
