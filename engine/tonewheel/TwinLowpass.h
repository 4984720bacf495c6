#pragma once

#include "engine/dsp/ResonantLowpass.h"

#include <cstring>

/** Two lowpasses of ResonantLowpass's kind, each with its own coefficient and
    feedback, fed the same input. One step runs both side by side, each lane doing the
    arithmetic of ResonantLowpass::lowpassWithoutOffset in the same order, so that each
    gives the samples of its own ResonantLowpass to the bit at about half the cost of
    two; or the first alone. */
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
        return lowpassWithoutOffset (x, x);
    }

    /** One sample into each: x0 into filter 0, x1 into filter 1. */
    Outputs lowpassWithoutOffset (float x0, float x1) noexcept
    {
        const Lanes in { x0, x1, 0.0f, 0.0f };
        s1 = ((s1 - s2) * fb + (in - s1)) * f + s1;
        s2 = (s1 - s2) * f + s2;
        return { s2[0], s2[1] };
    }

    /** One sample through filter 0 alone; filter 1 keeps its states. */
    float lowpassFirstWithoutOffset (float x) noexcept
    {
        float a = s1[0], b = s2[0];
        a = ((a - b) * fb[0] + (x - a)) * f[0] + a;
        b = (a - b) * f[0] + b;
        s1[0] = a;
        s2[0] = b;
        return b;
    }

    void clear() noexcept { s1 = Lanes {}; s2 = Lanes {}; }

    /** True when both filters' states are, to the bit, those of `other`. */
    bool hasStatesOf (const TwinLowpass& other) const noexcept
    {
        return std::memcmp (&s1, &other.s1, sizeof (s1)) == 0 && std::memcmp (&s2, &other.s2, sizeof (s2)) == 0;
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
