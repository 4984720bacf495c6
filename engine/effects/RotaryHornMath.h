#pragma once

#include <algorithm>

/** Small pieces of the rotary speaker's arithmetic that its per-sample and block paths
    share, so that both compute every value by the same expression. */
namespace rotary_math
{
    /** w(t): the microphone phase wrapped into 0..1. */
    inline float wrapped (float t) noexcept { return t < 0.0f ? t + 1.0f : t; }

    /** x to the fifth, in double precision. */
    inline double fifthPower (float x) noexcept
    {
        const double d = x;
        const double square = d * d;
        return square * square * d;
    }

    /** Where a tap `fraction` of the horn line's length behind the newest sample reads:
        the two neighbouring slots and the weight of the second. */
    struct TapPoint
    {
        int i, j;
        float frac;
    };

    /** n is the line's length, lengthF and lastF n and n - 1 as floats, newestF the slot
        of the newest sample as a float. */
    inline TapPoint tapPoint (int n, float lengthF, float lastF, float newestF, float fraction) noexcept
    {
        const float wanted = fraction * lengthF;
        const float delay = wanted > 0.0f ? std::min (wanted, lastF) : 0.0f; // NaN reads the newest

        float position = newestF - delay;
        if (position < 0.0f) position += lengthF;

        // position is never negative here, so truncation is its floor (and cheaper).
        const int whole = static_cast<int> (position);
        int i = whole;
        if (i >= n) i -= n;

        int j = i + 1;
        if (j >= n) j -= n;

        return { i, j, position - static_cast<float> (whole) };
    }

    inline float readTap (const float* line, TapPoint t) noexcept
    {
        return line[t.i] + (line[t.j] - line[t.i]) * t.frac;
    }
}
