// The optimised render reads the wheels' samples from a copy of their runs turned step by
// step. The copy must follow the runs wherever they change: at the end of a stretch, when
// new tables are taken in the middle of one, and after the plain render ran for a while.

#include "OrganEngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (OrganEngineWheelStage, WheelsReadTheSameSamplesAsThePlainRender)
{
    // The paths differ only in the rounding of reordered crosstalk sums, far below a
    // wheel's sample: a sample read from a stale or shifted run would show at once.
    OrganEngine fast (44100.0f), plain (44100.0f);
    plain.setReferenceRender (true);

    double largest = 0.0, worst = 0.0;
    int worstSample = -1;
    for (int i = 0; i < 3000; ++i)
    {
        // Changes at samples that are no stretch boundary: new tables (taken at the next
        // sample), and the fast engine on the plain path for a span that crosses one.
        if (i == 1000 || i == 1701)
            for (auto* engine : { &fast, &plain })
                engine->setComplexWheels (i == 1701);
        if (i == 2101)
            fast.setReferenceRender (true);
        if (i == 2201)
            fast.setReferenceRender (false);

        fast.renderSample();
        plain.renderSample();
        for (int w = 1; w <= 91; ++w)
        {
            largest = std::max (largest, (double) std::abs (plain.getWheelOut (w)));
            const double d = std::abs ((double) fast.getWheelOut (w) - (double) plain.getWheelOut (w));
            if (d > worst)
            {
                worst = d;
                worstSample = i;
            }
        }
    }
    ASSERT_GT (largest, 1.0e-3) << "the wheels sound";
    EXPECT_LT (worst, 1.0e-6 * largest) << "at sample " << worstSample;
}
