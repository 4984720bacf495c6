/*
 * Routes a player's release either to a due flag the renderer takes later or to the chain's
 * all-notes-off request.
 */
#include "processor/FilePlayerRelease.h"
#include "engine/chain/OrganSignalChain.h"

bool FilePlayerRelease::deferToRender() noexcept
{
    if (! runningAhead.load())
        return false;
    due.store (true);
    return true;
}

void FilePlayerRelease::askChain (OrganSignalChain& chain) noexcept
{
    chain.requestAllNotesOff();
}
