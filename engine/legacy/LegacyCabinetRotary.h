#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/ResonantLowpass.h"

/** The signal path of the legacy engine's built-in rotary speaker: model 1 (horn and
    drum through a cabinet filter bank) and model 6 (the cabinet without rotors). The
    two models share the cabinet filters, the cabinet envelope and the reflection
    delay, whose states carry over when the model changes. The rotors themselves turn
    in the engine, which passes their triangle values in. */
class LegacyCabinetRotary
{
public:
    /** Creates the lines for the sample rate, all empty. */
    void setup (float sampleRate);

    /** Model 1, with the crossover bands lo and hi and the rotor values u (horn) and v
        (drum), both in -0.5..0.5. */
    void processModel1 (float lo, float hi, float u, float v,
                        float micDistance, float hornBalance, float drumBalance,
                        float& left, float& right) noexcept;

    /** Model 6, with the crossover bands and the low tone band. */
    void processModel6 (float lo, float hi, float tone, float micDistance,
                        float& left, float& right) noexcept;

    int getDrumDopplerSize() const noexcept { return drumDoppler.getSize(); }
    int getDrumDelayLength() const noexcept { return drumDelay.getLength(); }
    int getReflectionDelayLength() const noexcept { return reflectionDelay.getLength(); }
    int getHornTapSize() const noexcept { return hornTaps[0].getSize(); }

private:
    ModulatedDelayLine drumDoppler;
    DelayLine drumDelay, reflectionDelay;
    ModulatedDelayLine hornTaps[6];
    float hornFeedback = 0.0f;
    ResonantLowpass drumFilter, hornHighpass, hornLowpass, model6HornFilter;
    ResonantLowpass cabinetFilters[5];
    EnvelopeFollower cabinetEnvelope;
};
