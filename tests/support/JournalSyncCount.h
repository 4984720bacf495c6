#pragma once

#include <cstdint>

/** Counts the calls that make a take's journal durable: fsync and fdatasync on a file
    whose name ends in ".journal". The test program replaces both calls with ones that
    look at the file behind the descriptor, count, and go on to the system's own: what
    the code asks of the system, not a counter the code keeps. */
namespace JournalSyncCount
{
    /** Syncs of journals since the program started, on any thread. */
    std::uint64_t count() noexcept;
}
