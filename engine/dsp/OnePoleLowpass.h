#pragma once

/** A one-pole lowpass: y = a0 x - b1 y1, with d = exp(-2 pi f / sampleRate),
    a0 = 1 - d and b1 = -d.
*/
class OnePoleLowpass
{
public:
    OnePoleLowpass() = default;

    /** Stores the sample rate and sets the cutoff; state and output restart at 0. */
    void create (float cutoffHz, float sampleRate) noexcept;

    /** Recomputes the coefficients for the stored sample rate; state and output 0. */
    void setCutoff (float cutoffHz) noexcept;

    /** One sample; the stored state carries a tiny offset that keeps it out of the
        denormal range.
    */
    float step (float x) noexcept
    {
        const float y = a0 * x - b1 * y1;
        output = y;
        y1 = y + 1.0e-8f;
        return y;
    }

    /** One sample without the denormal offset on the state. */
    float stepWithoutOffset (float x) noexcept
    {
        const float y = a0 * x - b1 * y1;
        output = y;
        y1 = y;
        return y;
    }

    void clear() noexcept { y1 = 0.0f; output = 0.0f; }

    float getA0() const noexcept { return a0; }
    float getB1() const noexcept { return b1; }
    float getD() const noexcept { return d; }
    float getState() const noexcept { return y1; }
    float getOutput() const noexcept { return output; }
    float getSampleRate() const noexcept { return sampleRate; }

private:
    float sampleRate = 44100.0f;
    float d = 0.0f;
    float a0 = 0.0f;
    float b1 = 0.0f;
    float y1 = 0.0f;
    float output = 0.0f;
};
