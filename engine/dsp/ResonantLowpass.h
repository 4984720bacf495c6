#pragma once

/** Two cascaded one-pole stages with resonance feedback.

    f is the cutoff coefficient (callers clamp it to 0.0001 .. 0.9999); the feedback
    is always derived from a resonance q as fb = q / (1 - f) + q. With q = 0 it is a
    plain two-stage lowpass.
*/
class ResonantLowpass
{
public:
    ResonantLowpass() = default;

    /** Stores f and the feedback derived from q; returns 1 - f. */
    float setup (float newF, float q) noexcept
    {
        f = newF;
        fb = q / (1.0f - f) + q;
        return 1.0f - f;
    }

    /** One sample; the input carries a tiny offset that keeps the states out of the
        denormal range. Returns the lowpass output.
    */
    float lowpass (float x) noexcept { return run (x + 1.0e-8f); }

    /** One sample through the same states; returns x minus the lowpass output. */
    float highpass (float x) noexcept { return x - lowpass (x); }

    /** One sample without the denormal offset, for the paths that run on signal that
        never decays to nothing.
    */
    float lowpassWithoutOffset (float x) noexcept { return run (x); }

    /** Sets f and q (feedback first), then one lowpass sample. */
    float step (float x, float newF, float q) noexcept
    {
        setup (newF, q);
        return lowpass (x);
    }

    void clear() noexcept { s1 = 0.0f; s2 = 0.0f; }

    /** Puts back states taken with getState1() and getState2(). */
    void setState (float state1, float state2) noexcept { s1 = state1; s2 = state2; }

    float getF() const noexcept { return f; }
    float getFeedback() const noexcept { return fb; }
    float getState1() const noexcept { return s1; }
    float getState2() const noexcept { return s2; }

private:
    float run (float x) noexcept
    {
        s1 = ((s1 - s2) * fb + (x - s1)) * f + s1;
        s2 = (s1 - s2) * f + s2;
        return s2;
    }

    float f = 0.5f;
    float fb = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
};
