// The click noise filter is a ResonantLowpass without resonance, written out without its
// feedback term; it must give that filter's samples to the bit, across colour changes.

#include "engine/dsp/ResonantLowpass.h"
#include "engine/tonewheel/KeyClick.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (KeyClickNoiseFilter, SameBitsAsAResonantLowpassWithoutResonance)
{
    KeyClick click (44100.0f);
    ResonantLowpass plain;

    // The engine's chaotic noise (never silent), then exact zeros and the ends of the
    // range, with the colour turned to both ends and back on the way.
    double chaos = 19.19191919191919;
    int differing = 0;
    for (int i = 0; i < 30000; ++i)
    {
        if (i % 6000 == 0)
            click.setColour (i == 6000 ? 0.0f : (i == 12000 ? 1.0f : (float) (i % 7) / 7.0f));
        const double y = chaos * chaos;
        const double u = y - (double) (std::int64_t) y;
        chaos = u + 19.0;
        const float n = i % 6000 < 5000 ? (float) (2.0 * (u - 0.5)) : (i % 3 == 0 ? 0.0f : (i % 3 == 1 ? 1.0f : -1.0f));

        if (click.getNoiseCoefficient() != plain.getF())
            plain.setup (click.getNoiseCoefficient(), 0.0f);
        const float expected = plain.lowpassWithoutOffset (n);
        const float got = click.filterNoise (n);
        differing += std::memcmp (&expected, &got, sizeof (float)) != 0 ? 1 : 0;
    }
    EXPECT_EQ (differing, 0);
    EXPECT_NE (plain.getState2(), 0.0f) << "the filter ran";
}
