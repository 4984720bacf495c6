#pragma once

#include <cstdint>
#include <cstring>

/** Whether a block holds one value throughout: at rest a stage's input often does, and a
    stage whose state one step of that value leaves as it is, to the bit, then gives the
    same sample all through the block (see the stages' resting paths). Bits are compared,
    not values, so that 0 and -0 differ and a NaN is no match for anything but itself. */
namespace held_value
{
    /** Whether x[i] has the bits of x[0] for every i < n (true for n < 2). Stops at the
        first four samples that differ, so that a moving signal pays little. */
    inline bool holdsOneValue (const float* x, int n) noexcept
    {
        if (n < 2)
            return true;

        typedef std::uint32_t Bits4 __attribute__ ((vector_size (16)));
        std::uint32_t first;
        std::memcpy (&first, x, sizeof first);
        const Bits4 firsts = Bits4 {} + first;

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Bits4 v;
            std::memcpy (&v, x + i, sizeof v);
            const Bits4 differ = v ^ firsts;
            if ((differ[0] | differ[1] | differ[2] | differ[3]) != 0)
                return false;
        }
        for (; i < n; ++i)
        {
            std::uint32_t v;
            std::memcpy (&v, x + i, sizeof v);
            if (v != first)
                return false;
        }
        return true;
    }

    inline bool sameBits (float a, float b) noexcept
    {
        std::uint32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        return x == y;
    }

    /** x[0 .. n) all set to v. */
    inline void fill (float* x, int n, float v) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = v;
    }
}
