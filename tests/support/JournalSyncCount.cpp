/*
 * Reads SyncCount's tally of syncs on names ending in ".journal".
 */
#include "JournalSyncCount.h"

#include "SyncCount.h"

std::uint64_t JournalSyncCount::count() noexcept
{
    return SyncCount::ofNamesEndingIn (".journal");
}
