#pragma once

/** A two-pole resonator. The frequency f is normalised so that pi f is the pole
    angle; the radius input r is scaled by 0.99 before use.
*/
class Resonator
{
public:
    Resonator() = default;

    /** Sets frequency and radius and clears the states. */
    void create (float frequency, float radius) noexcept;

    void setFrequency (float frequency) noexcept;
    void setRadius (float radius) noexcept;

    float step (float x) noexcept
    {
        const float y = a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    float getA0() const noexcept { return a0; }
    float getA2() const noexcept { return a2; }
    float getB1() const noexcept { return b1; }
    float getB2() const noexcept { return b2; }

private:
    void updateCoefficients() noexcept;

    float f = 0.0f, r = 0.0f;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
