#pragma once

/** Follows the magnitude of a signal, rising with the attack coefficient and falling
    with the release coefficient. Times are for 1 % settling.
*/
class EnvelopeFollower
{
public:
    EnvelopeFollower() = default;

    void create (float sampleRate, float attackMs, float releaseMs, float initial) noexcept;

    /** Recomputes both coefficients for the stored sample rate. */
    void setTimes (float attackMs, float releaseMs) noexcept;

    float step (float x) noexcept
    {
        const float a = (x < 0.0f ? -x : x) + 1.0e-8f;
        lastInput = a;
        envelope = (envelope - a) * (envelope < a ? attackCoef : releaseCoef) + a;
        return envelope;
    }

    /** exp (ln (0.01) / (sampleRate x ms x 0.001)): the one-pole coefficient that
        settles to 1 % in the given time.
    */
    static float coefficient (float sampleRate, float ms) noexcept;

    float getEnvelope() const noexcept { return envelope; }
    float getLastInput() const noexcept { return lastInput; }
    float getAttackCoef() const noexcept { return attackCoef; }
    float getReleaseCoef() const noexcept { return releaseCoef; }

private:
    float envelope = 0.0f;
    float lastInput = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sampleRate = 44100.0f;
};
