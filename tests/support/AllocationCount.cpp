/*
 * Replaces the global operator new so that, only while a Scope is open on a thread, each request
 * there adds to that thread's tally before malloc serves it; a Scope reports how far the tally
 * grew since it opened, and only the outermost of nested scopes turns counting off.
 */
#include "support/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace
{
    // Constant-initialised: reading them allocates no thread storage.
    thread_local bool counting = false;
    thread_local AllocationCount::Counts counted;

    void count (std::size_t size) noexcept
    {
        if (counting)
        {
            ++counted.allocations;
            counted.bytes += size;
        }
    }
} // namespace

void* operator new (std::size_t size)
{
    count (size);

    for (;;)
    {
        // A request for zero bytes asks malloc for one, so a block still comes back.
        if (void* block = std::malloc (size == 0 ? 1 : size))
            return block;

        const auto handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        // Goes through the counting form, so the request is counted once, and its bad_alloc
        // becomes null.
        return ::operator new (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace AllocationCount
{
    Scope::Scope() noexcept
        : before (counted), outer (! counting)
    {
        counting = true;
    }

    Scope::~Scope()
    {
        if (outer)
            counting = false;
    }

    Counts Scope::counts() const noexcept
    {
        return { counted.allocations - before.allocations, counted.bytes - before.bytes };
    }
}
