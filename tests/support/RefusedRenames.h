#pragma once

#include <cstdint>

/** Renames that never replace (renameat2 with RENAME_NOREPLACE) refused with EINVAL, as
    NFS and some other file systems refuse them, for as long as an object of this lives.
    The test program replaces the C library's renameat2 with one that refuses meanwhile
    and otherwise hands the call on to the system. */
class ScopedRefusedRenames
{
public:
    ScopedRefusedRenames();
    ~ScopedRefusedRenames();

    /** No-replace renames refused since this object was made: a test that expects the
        fallback checks that the refusal was met at all. */
    std::uint64_t refused() const;

private:
    std::uint64_t refusedBefore;
};
