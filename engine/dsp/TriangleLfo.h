#pragma once

/** A triangle oscillator: from phase 0 it rises to 0.5 at a quarter cycle, falls to
    -0.5 at three quarters and returns to 0.
*/
class TriangleLfo
{
public:
    TriangleLfo() = default;

    /** Phase and output 0, rate factor 1 / sampleRate. */
    void create (float sampleRate) noexcept
    {
        phase = 0.0f;
        output = 0.0f;
        rateFactor = 1.0f / sampleRate;
    }

    void setRate (float hz) noexcept { increment = hz * rateFactor; }

    float tick() noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;

        float t = 2.0f * phase;
        if (t > 0.5f)
            t = (t <= 1.5f) ? 1.0f - t : t - 2.0f;

        output = t;
        return t;
    }

    float tick (float hz) noexcept
    {
        setRate (hz);
        return tick();
    }

    void setPhase (float p) noexcept { phase = p; }
    void setIncrement (float inc) noexcept { increment = inc; }

    float getPhase() const noexcept { return phase; }
    float getIncrement() const noexcept { return increment; }
    float getOutput() const noexcept { return output; }

private:
    float phase = 0.0f;
    float rateFactor = 1.0f / 44100.0f;
    float increment = 0.0f;
    float output = 0.0f;
};
