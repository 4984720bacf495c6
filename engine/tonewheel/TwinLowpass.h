#pragma once

#include "engine/dsp/ResonantLowpass.h"

/** Two lowpasses of ResonantLowpass's kind, each with its own coefficient and
    feedback, fed the same input. One step runs both side by side, each lane doing the
    arithmetic of ResonantLowpass::lowpassWithoutOffset in the same order, so that each
    gives the samples of its own ResonantLowpass to the bit at about half the cost of
    two. */
class TwinLowpass
{
public:
    /** As ResonantLowpass::setup for filter 0 or 1; its states are kept. */
    void setup (int filter, float newF, float q) noexcept
    {
        ResonantLowpass single;
        single.setup (newF, q);
        f[filter & 1] = single.getF();
        fb[filter & 1] = single.getFeedback();
    }

    struct Outputs { float first, second; };

    /** One sample through both (no denormal offset: for signal that never decays). */
    Outputs lowpassWithoutOffset (float x) noexcept
    {
        const Lanes in { x, x, x, x };
        s1 = ((s1 - s2) * fb + (in - s1)) * f + s1;
        s2 = (s1 - s2) * f + s2;
        return { s2[0], s2[1] };
    }

    float getF (int filter) const noexcept        { return f[filter & 1]; }
    float getFeedback (int filter) const noexcept { return fb[filter & 1]; }
    float getState1 (int filter) const noexcept   { return s1[filter & 1]; }
    float getState2 (int filter) const noexcept   { return s2[filter & 1]; }

private:
    // Lanes 2 and 3 are unused: their coefficients stay 0, which keeps them at 0.
    using Lanes = float __attribute__ ((vector_size (16)));

    Lanes f {}, fb {}, s1 {}, s2 {};
};
