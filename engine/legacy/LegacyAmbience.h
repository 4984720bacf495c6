#pragma once

#include "engine/dsp/DampedComb.h"
#include "engine/dsp/ResonantLowpass.h"

/** The short room of the legacy engine's output: eight damped combs summed into a
    filtered left send, and a plain delay that turns it into the right one. */
class LegacyAmbience
{
public:
    static constexpr int numCombs = 8;

    /** Re-creates the nine lines empty for the sample rate and sets their feedback and
        damping. */
    void setup (float sampleRate);

    /** Empties all nine lines. */
    void clear() noexcept;

    /** One sample: a = left + right of the rotary stage; gives the two ambience sends. */
    void process (float a, float send, float& ambienceLeft, float& ambienceRight) noexcept;

    int getCombLength (int i) const noexcept { return combs[i].getLength(); }
    int getDelayLength() const noexcept { return delay.getLength(); }

private:
    DampedComb combs[numCombs];
    DampedComb delay;
    ResonantLowpass filter;
};
