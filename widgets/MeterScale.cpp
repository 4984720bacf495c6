/*
 * Converts a meter reading into the 0..1 level a bar shows.
 */
#include "widgets/MeterScale.h"

#include <algorithm>
#include <cmath>

namespace MeterScale
{
    float levelFromValue (float x, bool linear, float dbMinimum, float dbMaximum)
    {
        if (std::isnan (x))
            return 0.0f;

        float level = x;

        if (! linear)
        {
            // An empty or inverted dB range cannot be normalised, so any positive value shows
            // full.
            if (dbMaximum <= dbMinimum)
                return x > 0.0f ? 1.0f : 0.0f;

            const auto db = x > 0.0f ? 20.0f * std::log10 (x) : -INFINITY;
            const auto clamped = std::clamp (db, dbMinimum, dbMaximum);
            // A reading of 0.1 is -20 dB; over a range of -60..0 that gives 40 / 60, about 0.67.
            level = (clamped - dbMinimum) / (dbMaximum - dbMinimum);
        }

        return std::clamp (level, 0.0f, 1.0f);
    }
}
