/*
 * Replaces the global operator delete forms so that, while a PoisonScope is open on a thread,
 * blocks freed there are filled with 0xDD and never handed back to malloc; only the outermost of
 * nested scopes turns this off.
 */
#include "support/FreedMemory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace
{
    // Constant-initialised: reading it allocates no thread storage.
    thread_local bool poisoning = false;

    void release (void* block) noexcept
    {
        if (block == nullptr)
            return;

        if (poisoning)
        {
            // The usable size may exceed the size requested; malloc reports it, so every block
            // must have come from malloc.
            std::memset (block, 0xDD, malloc_usable_size (block));
            return;
        }

        std::free (block);
    }
} // namespace

// The test program's operator new (AllocationCount.cpp) takes every block from malloc.
void operator delete (void* block) noexcept                      { release (block); }
void operator delete (void* block, std::size_t) noexcept         { release (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { release (block); }

namespace FreedMemory
{
    PoisonScope::PoisonScope() noexcept
        : outer (! poisoning)
    {
        poisoning = true;
    }

    PoisonScope::~PoisonScope()
    {
        if (outer)
            poisoning = false;
    }
}
