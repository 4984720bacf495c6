// The test program's fsync and fdatasync: each notes the path of its descriptor, then the
// system call itself runs (the C library's own entry points are not called, so nothing
// turns the call back into one of these).

#include "SyncCount.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }

    std::map<std::string, std::uint64_t>& counts()
    {
        static std::map<std::string, std::uint64_t> c;
        return c;
    }

    std::map<std::string, int>& failing()
    {
        static std::map<std::string, int> f;
        return f;
    }

    /** Notes the sync; false when it is to fail. */
    bool note (int fd)
    {
        char link[64];
        std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
        char path[4096];
        const auto length = ::readlink (link, path, sizeof (path) - 1);
        if (length <= 0)
            return true;

        const std::string named (path, (size_t) length);
        const std::lock_guard<std::mutex> held (lock());
        ++counts()[named];
        const auto found = failing().find (named);
        return found == failing().end() || found->second == 0;
    }
}

extern "C" int fsync (int fd)
{
    if (! note (fd))
    {
        errno = EIO;
        return -1;
    }
    return (int) ::syscall (SYS_fsync, fd);
}

extern "C" int fdatasync (int fd)
{
    if (! note (fd))
    {
        errno = EIO;
        return -1;
    }
    return (int) ::syscall (SYS_fdatasync, fd);
}

namespace
{
    /** The path as the system names it: the folders on the way resolved (a temporary
        folder may be reached through a link), the name itself kept. */
    std::string systemPath (const juce::File& file)
    {
        char resolved[PATH_MAX];
        const auto parent = file.getParentDirectory().getFullPathName().toStdString();
        if (::realpath (parent.c_str(), resolved) == nullptr)
            return file.getFullPathName().toStdString();
        auto path = std::string (resolved);
        return path == "/" ? path + file.getFileName().toStdString() : path + "/" + file.getFileName().toStdString();
    }
}

namespace SyncCount
{
std::uint64_t of (const juce::File& file)
{
    const auto path = systemPath (file);
    const std::lock_guard<std::mutex> held (lock());
    const auto found = counts().find (path);
    return found != counts().end() ? found->second : 0;
}

std::uint64_t under (const juce::File& folder)
{
    const auto prefix = systemPath (folder);
    const std::lock_guard<std::mutex> held (lock());
    std::uint64_t total = 0;
    for (const auto& [path, count] : counts())
        if (path.compare (0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/'))
            total += count;
    return total;
}

std::uint64_t ofNamesEndingIn (const std::string& suffix)
{
    const std::lock_guard<std::mutex> held (lock());
    std::uint64_t total = 0;
    for (const auto& [path, count] : counts())
        if (path.size() >= suffix.size() && path.compare (path.size() - suffix.size(), suffix.size(), suffix) == 0)
            total += count;
    return total;
}
}

ScopedFailingSyncs::ScopedFailingSyncs (const juce::File& file) : path (systemPath (file))
{
    const std::lock_guard<std::mutex> held (lock());
    ++failing()[path];
}

ScopedFailingSyncs::~ScopedFailingSyncs()
{
    const std::lock_guard<std::mutex> held (lock());
    --failing()[path];
}
