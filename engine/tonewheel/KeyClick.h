#pragma once

#include "engine/dsp/RandomInt15.h"
#include "engine/dsp/ResonantLowpass.h"

#include <array>
#include <cstdint>

/** The key click of the tonewheel engine.

    One noise source per sample: a chaotic generator, lowpassed to the click colour and
    mixed with six wheels of the generator, gives the excitation E and from it the
    `clickNoise` that key contacts add while they close and open. Besides the contact
    clicks there are five short bursts of E: upper, lower, pedal, pedal release and the
    percussion click.

    All of it runs on the audio thread: the signal chain calls the settings between spans. */
class KeyClick
{
public:
    static constexpr int upperManual = 1;
    static constexpr int lowerManual = 2;

    explicit KeyClick (float sampleRate);

    //==============================================================================
    // Settings. x is a normalised control value 0..1; non-finite values
    // are ignored.

    /** clickLevel = x * 0.25 + 0.05 (so 0 still leaves 0.05); percClickGain follows.
        The engine calls `updateGains` afterwards. */
    void setLevel (float x);
    /** clickLength = x + 0.5, the factor of every new note-on burst length. */
    void setLength (float x);
    /** The colour of the click noise: the noise filter's coefficient. */
    void setColour (float x);
    /** clickRelease = x * 0.85, the release-click factor of a key let go. */
    void setRelease (float x);
    /** bounceLimit = x * 900 + 50 samples, the longest bounce burst. */
    void setBounce (float x);

    /** Recomputes the burst gains from the summed drawbar levels of the manuals
        (each already limited to 1) and the pedal level sum. */
    void updateGains (float upperSum, float lowerSum, float pedalLevelSum);

    float getLevel() const noexcept              { return clickLevel; }
    float getPercClickGain() const noexcept      { return percClickGain; }
    float getUpperClickGain() const noexcept     { return upperClickGain; }
    float getLowerClickGain() const noexcept     { return lowerClickGain; }
    float getPedalClickGain() const noexcept     { return pedalClickGain; }
    float getPedalReleaseClickGain() const noexcept { return pedalReleaseClickGain; }
    float getClickLength() const noexcept        { return clickLength; }
    float getRelease() const noexcept            { return clickRelease; }
    float getBounceLimit() const noexcept        { return bounceLimit; }
    /** The noise filter's coefficient (also used for the noise of the hum table). */
    float getNoiseCoefficient() const noexcept   { return noiseF; }

    //==============================================================================
    // Note triggers (audio thread). r is a uniform random integer 0..32767; the forms
    // without it draw from the click's own generator, so that the click's draws leave
    // the rest of the engine's random sequence as it is.

    /** A key of the upper or lower manual goes down: that manual's burst length is
        drawn anew; no burst starts. */
    void noteOn (int manual, int r) noexcept;
    void noteOn (int manual) noexcept { noteOn (manual, random.next()); }

    /** A key of the upper or lower manual went up less than the bounce window after
        its note-on (the engine measures that): the manual's burst restarts with a
        length of up to bounceLimit samples. */
    void bounce (int manual, int r) noexcept;
    void bounce (int manual) noexcept { bounce (manual, random.next()); }

    /** A pedal key goes down: the pedal burst starts, or keeps running. */
    void pedalNoteOn() noexcept;
    /** A sounding pedal key goes up: the pedal release burst starts. */
    void pedalNoteOff() noexcept;

    /** The percussion is switched on while upper keys are held: the percussion click
        burst starts with a fresh upper length. */
    void startPercussionClick (int r) noexcept;
    void startPercussionClick() noexcept { startPercussionClick (random.next()); }

    /** Release-click amplitude of a key let go with this velocity (0..127):
        velocity^2 / 127^2 * clickRelease. */
    float releaseClickAmplitude (int velocity) const noexcept;

    //==============================================================================
    // Per sample (audio thread), in this order.

    /** Advances the chaotic generator (the engine's `chaos` state), filters the noise and adds the six click wheels of `wheelOut` (92
        entries): sets E and `clickNoise`. */
    void renderNoise (double& chaos, const float* wheelOut) noexcept;

    struct Bursts
    {
        float percussionStart = 0.0f; ///< start value of the percussion input
        float upper = 0.0f;           ///< added to the upper manual's mix
        float lower = 0.0f;           ///< added to the lower manual's mix
        float pedalStart = 0.0f;      ///< start value of the pedal sum
    };

    /** Steps the running bursts by one sample and returns their values. The pedal
        release burst sounds only while the bass decay is off. */
    Bursts renderBursts (bool percussionOn, float percussionEnvelope, bool bassDecayOff) noexcept;

    /** True while any burst still counts: renderBursts would return nothing but zeros
        otherwise, and change nothing. */
    bool anyBurstActive() const noexcept
    {
        return upperBurst.active || lowerBurst.active || pedalBurst.active || percussionBurst.active || pedalReleaseActive;
    }

    float getExcitation() const noexcept  { return excitation; }
    float getClickNoise() const noexcept  { return clickNoise; }

    /** One step of the click-noise filter (coefficient noiseF, feedback 0). */
    float filterNoise (float n) noexcept;

    /** The wheels whose output joins the click noise. */
    static constexpr std::array<int, 6> clickWheels { 8, 11, 15, 25, 59, 82 };

    //==============================================================================
    // Read by tests and the engine's monitors.
    int getUpperClickLength() const noexcept  { return upperClickLength; }
    int getLowerClickLength() const noexcept  { return lowerClickLength; }
    int getPedalClickLength() const noexcept  { return pedalClickLength; }
    bool isUpperBurstActive() const noexcept  { return upperBurst.active; }
    bool isLowerBurstActive() const noexcept  { return lowerBurst.active; }
    bool isPedalBurstActive() const noexcept  { return pedalBurst.active; }
    bool isPedalReleaseBurstActive() const noexcept { return pedalReleaseActive; }
    bool isPercussionBurstActive() const noexcept { return percussionBurst.active; }

private:
    struct Burst
    {
        bool active = false;
        int counter = 0;

        void start() noexcept { active = true; counter = 0; }

        /** Counts one sample; true while the burst still sounds in this sample. */
        bool step (int length) noexcept
        {
            if (! active)
                return false;

            if (++counter > length)
            {
                active = false;
                counter = 0;
                return false;
            }
            return true;
        }
    };

    int drawNoteOnLength (int r) const noexcept;

    const float sampleRate;

    float clickLevel { 0.05f };
    float percClickGain { 0.05f * 0.25f };
    float upperClickGain { 0.0f }, lowerClickGain { 0.0f };
    float pedalClickGain { 0.0f }, pedalReleaseClickGain { 0.0f };
    float clickRelease { 0.425f };
    float bounceLimit { 500.0f };
    float clickLength { 1.0f };
    float noiseF { 0.0001f };

    // Audio-thread state.
    float noiseState1 = 0.0f, noiseState2 = 0.0f; // the noise filter's two stages
    float excitation = 0.0f;
    float clickNoise = 0.0f;

    Burst upperBurst, lowerBurst, pedalBurst, percussionBurst;
    bool pedalReleaseActive = false; // shares the pedal burst's counter and length
    int upperClickLength, lowerClickLength, pedalClickLength;
    RandomInt15 random { 0x6d2b79f5u };
};

//==============================================================================
// The per-sample steps, inline: the engine runs them every sample.

inline float KeyClick::filterNoise (float n) noexcept
{
    // ResonantLowpass's step with no resonance, its states kept across a new colour
    // (which reaches the filter at its next step). Its feedback term (s1 - s2) x 0 is a
    // zero, left out: added to x - s1 it changes nothing unless that is -0, which needs
    // s1 = +0, and then the new s1 comes out +0 either way. The states stay finite: the
    // input lies in -1..1 and the coefficient within 0.0001..0.9999. The chaotic input
    // is never silent, so no denormal offset is needed.
    const float f = noiseF;
    noiseState1 = (n - noiseState1) * f + noiseState1;
    noiseState2 = (noiseState1 - noiseState2) * f + noiseState2;
    return noiseState2;
}

inline void KeyClick::renderNoise (double& chaos, const float* wheelOut) noexcept
{
    const double y = chaos * chaos;
    const double u = y - (double) (std::int64_t) y;
    chaos = u + 19.0;
    const float n = (float) (2.0 * (u - 0.5));

    float e = filterNoise (n);
    for (const int w : clickWheels)
        e += wheelOut[w];

    excitation = e;
    clickNoise = e * clickLevel * 0.35f;
}

inline KeyClick::Bursts KeyClick::renderBursts (bool percussionOn, float percussionEnvelope, bool bassDecayOff) noexcept
{
    Bursts out;
    const float e = excitation;

    if (percussionBurst.step (upperClickLength) && percussionOn)
        out.percussionStart = e * percussionEnvelope * percClickGain;

    if (upperBurst.step (upperClickLength))
        out.upper = e * upperClickGain;

    if (lowerBurst.step (lowerClickLength))
        out.lower = e * lowerClickGain;

    // The pedal burst and the pedal release burst count on one shared counter.
    if (pedalBurst.active || pedalReleaseActive)
    {
        if (++pedalBurst.counter > pedalClickLength)
        {
            pedalBurst.active = false;
            pedalReleaseActive = false;
            pedalBurst.counter = 0;
        }
        else
        {
            if (pedalBurst.active)
                out.pedalStart = e * pedalClickGain;
            if (pedalReleaseActive && bassDecayOff)
                out.pedalStart = e * pedalReleaseClickGain;
        }
    }

    return out;
}
