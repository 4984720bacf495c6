#pragma once

#include <cstdint>

/** The bytes memmove shifts on the calling thread while a MovedBytes::Count lives. To
    insert into the middle of an array its whole tail is shifted, and a sequence built
    that way costs work that grows with the square of its length: the bytes shifted
    count that work, where a clock would only measure it. The test program replaces the
    C library's memmove with one that counts them and hands the move on to the library. */
namespace MovedBytes
{
    class Count
    {
    public:
        Count() noexcept;
        ~Count();

        Count (const Count&) = delete;
        Count& operator= (const Count&) = delete;

        /** The bytes shifted on this thread since the count began. */
        std::uint64_t bytes() const noexcept;

    private:
        std::uint64_t start;
    };
}
