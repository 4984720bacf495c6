// The test program's memmove: it adds the bytes moved to the calling thread's count while
// a MovedBytes::Count lives on it, and moves them with the C library's own code. The
// library's checked memmove is called through a pointer the compiler cannot see through,
// or it would turn the call back into a call of this function.

#include "MovedBytes.h"

#include <cstddef>

extern "C" void* __memmove_chk (void* destination, const void* source, std::size_t length, std::size_t room) noexcept;

namespace
{
    // Constant-initialised: reading them never needs the thread's storage set up first.
    thread_local int counting = 0;
    thread_local std::uint64_t moved = 0;

    void* (*volatile libraryMemmove) (void*, const void*, std::size_t, std::size_t) noexcept = __memmove_chk;
}

extern "C" void* memmove (void* destination, const void* source, std::size_t length) noexcept
{
    if (counting > 0)
        moved += length;
    return libraryMemmove (destination, source, length, length);
}

namespace MovedBytes
{
    Count::Count() noexcept : start (moved) { ++counting; }
    Count::~Count() { --counting; }
    std::uint64_t Count::bytes() const noexcept { return moved - start; }
}
