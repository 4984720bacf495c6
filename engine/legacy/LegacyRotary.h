#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/OnePoleLowpass.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/dsp/TriangleLfo.h"

/** Speed of one rotor, moving towards its target by fixed steps per sample. */
struct RotorRamp
{
    float sampleRate = 44100.0f;
    float speed = 0.0f;    // Hz
    float upStep = 0.0f;   // Hz per sample
    float downStep = 0.0f; // Hz per sample

    /** One sample towards the target: up by upStep when below it, down by downStep
        otherwise (at the target the speed alternates within one step around it). */
    float step (float target) noexcept
    {
        if (target > speed)
            speed += upStep;
        else
            speed -= downStep;
        return speed;
    }
};

/** The legacy engine's separate rotary speaker model (rotary model 7).

    Fixed rotor speeds and times; the input is compressed and given a resonant body
    before the crossover; two horn microphones a fixed 0.15 turn apart with an amplitude
    curve that sharpens with the microphone distance; a drum whose lowpass follows the
    drum rotor; and a short reflection added to the left and taken from the right. Its
    filter cutoffs scale with the sample rate. */
class LegacyRotary
{
public:
    explicit LegacyRotary (float sampleRate);
    ~LegacyRotary();

    LegacyRotary (const LegacyRotary&) = delete;
    LegacyRotary& operator= (const LegacyRotary&) = delete;

    /** Releases the lines, then creates the four modulated lines and the two delays. */
    void createLines();

    /** Releases the six lines when they exist. */
    void releaseLines();

    /** One sample of the mono input m, giving the left and right outputs. */
    void process (float m, float& left, float& right) noexcept;

    /** Rotor phases 0..1, for the display. */
    float getHornPhase() const noexcept { return hornPhase; }
    float getDrumPhase() const noexcept { return drumPhase; }
    float getHornSpeed() const noexcept { return hornRamp.speed; }
    float getDrumSpeed() const noexcept { return drumRamp.speed; }

    const float sampleRate;
    const float rateRatio;

    /** 1 slow, 2 fast, anything else stop. */
    int speedSelect = 1;

    const float hornSlow = 0.765f, hornFast = 6.6f, hornUpTime = 1.3f, hornDownTime = 1.7f;
    const float drumSlow = 0.72f, drumFast = 6.2f, drumUpTime = 8.0f, drumDownTime = 11.0f;

    // Set by the engine's microphone parameters.
    float hornGain = 0.0f, drumGain = 0.0f, hornLevel = 0.0f, reflectionLevel = 0.0f, micExponent = 1.0f;

private:
    bool linesReady = false;

    TriangleLfo hornRotorA, hornRotorB, drumRotor;
    ModulatedDelayLine drumDoppler, hornTap1, hornTap2, hornTap3;
    DelayLine drumDelay, reflectionDelay;
    OnePoleLowpass crossover;
    ResonantLowpass drumFilter, hornLowpass, hornLowCut, bodyFilter1, bodyFilter2, bodyFilter3;
    EnvelopeFollower compressor;
    RotorRamp hornRamp, drumRamp;

    float hornPhase = 0.0f, drumPhase = 0.0f;
};
