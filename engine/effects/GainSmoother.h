#pragma once

/** One-pole smoother for gains that the user moves: every sample the state moves a
    fixed fraction toward its target. The small constant added to the state keeps it out
    of the denormal range; it leaves a steady offset of about 0.0001 above the target. */
struct GainSmoother
{
    explicit GainSmoother (float coefficient = 0.99f) noexcept
        : a (coefficient), b (1.0f - coefficient) {}

    float step (float target) noexcept
    {
        state = (state + 0.000001f) * a + target * b;
        return state;
    }

    float state = 0.0f;
    float a;
    float b;
};
