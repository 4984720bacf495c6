#pragma once

#include <cstdint>

/** Uniform pseudo-random integers 0 .. 32767 for the engine's random draws.

    A 32-bit linear congruential generator whose upper bits give the 15-bit value.
    Each user owns its own generator, so that draws on the audio thread and draws
    while tables are built on another thread never share state.
*/
class RandomInt15
{
public:
    static constexpr int maxValue = 32767;

    explicit RandomInt15 (std::uint32_t seed = 1) noexcept : state (seed) {}

    void setSeed (std::uint32_t seed) noexcept { state = seed; }

    /** The next integer, 0 .. 32767. */
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (int) ((state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state;
};
