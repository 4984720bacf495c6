#pragma once

#include <cstdint>

/** Counts what the calling thread asks of operator new while a scope is open: how many
    blocks and how many bytes. The test program replaces the global operator new (which
    the framework's strings and arrays and the standard containers all end in) with one
    that counts on a thread inside a scope and then takes the block from malloc, as the
    library's own does; on every other thread, and outside a scope, it only allocates.

    Work that copies a growing text again at every step asks for the square of the text's
    size in bytes, whatever the heap does with the blocks: a bound on the bytes asked for
    tells linear work from that without a clock. Blocks the framework takes from malloc
    itself (its heap blocks and memory streams) are not counted. */
namespace AllocationCount
{
    struct Counts
    {
        std::uint64_t allocations = 0;
        std::uint64_t bytes = 0;
    };

    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        /** What the thread has asked for since the scope opened. */
        Counts counts() const noexcept;

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        Counts before;
        bool outer = false;
    };
}
