#pragma once

#include "engine/dsp/ResonantLowpass.h"

#include <utility>

/** The single-triggered percussion of the upper manual.

    Its input is the second or third harmonic bus of the upper keys (taken before the
    drawbar gains) plus the clicks of moving contacts and the percussion click burst.
    A band filter limits it, and an envelope that decays while any upper key is held
    and recharges in 80 ms while none is shapes it with its cube. Because it only
    recharges with all upper keys up, legato playing never retriggers it.

    All of it runs on the audio thread, the settings called by the signal chain between
    spans; switching on or off, or the paradise mode, leaves a reset for the next sample. */
class Percussion
{
public:
    /** Drawbar index of the 4' bus (second harmonic) and the 2 2/3' bus (third). */
    static constexpr int secondHarmonic = 3;
    static constexpr int thirdHarmonic = 4;

    explicit Percussion (float sampleRate);

    //==============================================================================
    // Settings. x is a normalised control value 0..1; non-finite values
    // are ignored.

    /** On: the envelope restarts at 1. Off: the band filters are cleared. The engine
        also silences the upper 1' drawbar while the percussion is on (restoring the
        last value given when it goes off) and may start the click. */
    void setOn (bool on);
    void setSoft (bool soft);
    void setFast (bool fast);
    void setThird (bool third);
    /** percLevelKnob = x * 1.6 + 0.2 */
    void setLevel (float x);
    /** dropOut = x * 0.5 + 0.5: the level of the rest of the upper manual while the
        percussion is on at normal volume. */
    void setDropOut (float x);
    /** softLevel = (x + 0.5) * 1.3 */
    void setSoftLevel (float x);
    /** normLevel = (x + 0.5) * 2.6 */
    void setNormLevel (float x);
    /** fastDecayTime = (x + 0.5) * 0.35 s */
    void setFastDecay (float x);
    /** slowDecayTime = (x + 0.5) * 0.95 s */
    void setSlowDecay (float x);
    /** Paradise mode freezes the envelope at 1: the percussion sounds while keys are held. */
    void setParadise (bool on);

    bool isOn() const noexcept             { return percussionOn; }
    bool isSoft() const noexcept           { return percussionSoft; }
    bool isFast() const noexcept           { return percussionFast; }
    bool isParadise() const noexcept       { return paradise; }
    int getHarmonicIndex() const noexcept  { return harmonicIndex; }
    float getPercLevel() const noexcept    { return percLevel; }
    /** Level of the upper manual's own drawbars: dropOut while the percussion is on at
        normal volume, otherwise 1. */
    float getUpperLevel() const noexcept   { return upperLevel; }
    float getDecayRate() const noexcept    { return decayRate; }
    float getRechargeRate() const noexcept { return rechargeRate; }
    float getFastDecayTime() const noexcept { return fastDecayTime; }
    float getSlowDecayTime() const noexcept { return slowDecayTime; }

    //==============================================================================
    // Per sample (audio thread).

    /** Carries out a pending envelope or filter reset. Called once per sample before
        the envelope is read (the percussion click reads it). Returns true when the
        percussion was switched on since the last sample: the engine then starts the
        percussion click if upper keys are held. */
    bool beginSample() noexcept
    {
        return pendingResets != 0 && takePendingResets();
    }

    /** The envelope as it stands (audio thread). */
    float getEnvelope() const noexcept { return envelope; }

    /** One sample of percussion from its input; 0 while the percussion is off. */
    float process (float input, bool keysHeld) noexcept;

private:
    /** Resets posted by the setters, one bit each, taken at the next sample. */
    enum PendingReset : unsigned
    {
        switchedOnReset = 1u << 0, // envelope to 1, and the engine may start the click
        envelopeReset = 1u << 1,   // envelope to 1
        filterReset = 1u << 2,     // band filters cleared
    };

    bool takePendingResets() noexcept;
    void recompute() noexcept;
    void updateDecayRate() noexcept;

    const float sampleRate;
    const float rechargeRate;

    bool percussionOn { true }, percussionSoft { true }, percussionFast { true };
    bool paradise { false };
    int harmonicIndex { thirdHarmonic };
    float decayRate { 0.0f };
    float fastDecayTime { 0.35f }, slowDecayTime { 0.95f };
    float percLevelKnob { 1.0f }, softLevel { 1.3f }, normLevel { 2.6f };
    float dropOut { 0.75f };
    float percLevel { 1.3f }, upperLevel { 1.0f };

    unsigned pendingResets { 0 };

    // Audio-thread state.
    float envelope = 1.0f;
    ResonantLowpass bandA, bandB; // band = A - lowpass B of A
};

//==============================================================================
// The per-sample step, inline: the engine runs it every sample.

inline float Percussion::process (float input, bool keysHeld) noexcept
{
    if (! isOn())
        return 0.0f;

    // The keys' input always carries wheel or click signal while it matters, and the
    // filters are cleared when the percussion goes off: no denormal offset.
    const float a = bandA.lowpassWithoutOffset (input);
    const float b = bandB.lowpassWithoutOffset (a);
    float band = a - b;

    if (! isParadise())
    {
        if (keysHeld)
        {
            if (envelope > 0.0f)
                envelope -= decayRate;
        }
        else if (envelope < 1.0f)
        {
            envelope += rechargeRate;
        }

        band *= envelope * envelope * envelope;
    }

    return band * percLevel;
}
