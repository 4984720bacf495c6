#pragma once

#include <cstdint>

/** Counts the calls that make a take's journal durable: fsync and fdatasync on a file
    whose name ends in ".journal", as the test program's own fsync and fdatasync
    (SyncCount) note them: what the code asks of the system, not a counter the code
    keeps. */
namespace JournalSyncCount
{
    /** Syncs of journals since the program started, on any thread. */
    std::uint64_t count() noexcept;
}
