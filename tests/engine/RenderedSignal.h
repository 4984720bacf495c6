#pragma once

// Small measurements on rendered engine audio, for the tests of the percussion, the
// key click and the scanner.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace rendered
{
/** Root mean square of x[from, to). */
inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    if (to <= from)
        return 0.0;

    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

/** Largest magnitude in x[from, to). */
inline float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::fabs (x[i]));
    return m;
}

/** Power of one frequency in x[from, to) (Goertzel), normalised by the length. */
inline double toneLevel (const std::vector<float>& x, size_t from, size_t to, double hz, double sampleRate)
{
    to = std::min (to, x.size());
    const double w = 2.0 * 3.141592653589793 * hz / sampleRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt (std::max (0.0, power)) / (double) (to - from);
}

/** The frequency between lo and hi whose tone is strongest in x[from, to), to a tenth
    of a hertz. */
inline double strongestFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate, double lo, double hi)
{
    double best = lo, bestLevel = -1.0;
    for (double step : { 2.0, 0.1 })
    {
        for (double f = lo; f <= hi; f += step)
        {
            const double level = toneLevel (x, from, to, f, sampleRate);
            if (level > bestLevel)
            {
                bestLevel = level;
                best = f;
            }
        }
        lo = best - 2.0;
        hi = best + 2.0;
    }
    return best;
}

/** Largest magnitude of the difference of two signals over [from, to). */
inline float maxDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
        m = std::max (m, std::fabs (a[i] - b[i]));
    return m;
}
} // namespace rendered
