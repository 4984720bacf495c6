#pragma once

/** Four floats side by side in one SSE register (GCC vector extensions). A lane's
    multiply, add, subtract, compare and conversion round exactly as the scalar
    operation does (no fused multiply-add on this target), so code that runs one value
    per lane gives the scalar results to the bit. */
namespace float_lanes
{
    typedef float Lanes __attribute__ ((vector_size (16)));
    typedef int Ints __attribute__ ((vector_size (16)));

    inline Lanes load (const float* x) noexcept { Lanes v; __builtin_memcpy (&v, x, sizeof (v)); return v; }
    inline void store (float* x, Lanes v) noexcept { __builtin_memcpy (x, &v, sizeof (v)); }

    /** std::abs of each lane: the sign bit cleared, as fabs does. */
    inline Lanes absolute (Lanes x) noexcept
    {
        const Ints noSign = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        return (Lanes) ((Ints) x & noSign);
    }
}
