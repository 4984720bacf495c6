#include "JournalSyncCount.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
    std::atomic<std::uint64_t> journalSyncs { 0 };

    bool isJournal (int fd) noexcept
    {
        char link[64];
        std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
        char target[PATH_MAX];
        const auto length = ::readlink (link, target, sizeof (target) - 1);
        if (length <= 0)
            return false;
        target[length] = 0;
        constexpr const char* suffix = ".journal";
        const auto suffixLength = (ssize_t) std::strlen (suffix);
        return length >= suffixLength && std::strcmp (target + length - suffixLength, suffix) == 0;
    }

    using SyncCall = int (*) (int);

    int countAndCall (const char* name, int fd) noexcept
    {
        if (isJournal (fd))
            journalSyncs.fetch_add (1);
        const auto real = reinterpret_cast<SyncCall> (::dlsym (RTLD_NEXT, name));
        return real != nullptr ? real (fd) : -1;
    }
}

std::uint64_t JournalSyncCount::count() noexcept
{
    return journalSyncs.load();
}

extern "C" int fdatasync (int fd)
{
    return countAndCall ("fdatasync", fd);
}

extern "C" int fsync (int fd)
{
    return countAndCall ("fsync", fd);
}
