// The test program's renameat2: the system call itself, unless renames that never
// replace are to be refused as a network file system refuses them.

#include "RefusedRenames.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    std::atomic<int> refusing { 0 };
    std::atomic<std::uint64_t> refusals { 0 };
}

extern "C" int renameat2 (int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned int flags) noexcept
{
    if ((flags & RENAME_NOREPLACE) != 0 && refusing.load() > 0)
    {
        refusals.fetch_add (1);
        errno = EINVAL;
        return -1;
    }
    return (int) ::syscall (SYS_renameat2, oldFolder, oldPath, newFolder, newPath, flags);
}

ScopedRefusedRenames::ScopedRefusedRenames() : refusedBefore (refusals.load())
{
    refusing.fetch_add (1);
}

ScopedRefusedRenames::~ScopedRefusedRenames()
{
    refusing.fetch_sub (1);
}

std::uint64_t ScopedRefusedRenames::refused() const
{
    return refusals.load() - refusedBefore;
}
