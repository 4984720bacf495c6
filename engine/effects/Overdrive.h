#pragma once

#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/ResonantLowpass.h"

#include <algorithm>
#include <cmath>

/** Drives the mono sum into a soft-saturating curve and a resonant low-pass. The
    louder the signal (followed by an envelope), the less extra gain it gets. A drive
    of exactly 0 switches the block off: the signal then passes unchanged.

    All of it runs on the audio thread: the signal chain calls the setters between spans. */
class Overdrive
{
public:
    explicit Overdrive (float sampleRate);

    /** One sample (inline: the chain calls it in its per-stage loop). */
    float process (float m) noexcept
    {
        const unsigned offs = switchOffs;

        if (offs != clearedSwitchOffs)
            clearAfterSwitchOff (offs);

        if (! on)
            return m;

        const float f = filterF;
        const float q = filterQ;

        if (f != appliedF || q != appliedQ)
        {
            filter.setup (f, q);
            appliedF = f;
            appliedQ = q;
        }

        float x = m + feedback * lastOutput;
        const float env = envelope.step (x * envelopeInputGain);

        x *= std::max (1.0f, driveCeiling - env);

        const float gainOut = outputGain;
        const float shaped = shape (x * preGain);
        const float output = filter.lowpass (shaped * gainOut) * gainOut;

        lastOutput = output;
        return output;
    }


    /** left[i] = right[i] = process ((left[i] + right[i]) / 2) for n samples, the
        switch-off, the drive and the filter settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** Drive 0..1 ("sld_Drive"); 0 switches the block off. */
    void setDrive (float drive);

    /** Feedback of the last output into the input: 0.5 x. */
    void setFeedback (float x);

    bool isOn() const noexcept                   { return on; }
    float getPreGain() const noexcept            { return preGain; }
    float getOutputGain() const noexcept         { return outputGain; }
    float getDriveCeiling() const noexcept       { return driveCeiling; }
    float getEnvelopeInputGain() const noexcept  { return envelopeInputGain; }
    float getFilterCoefficient() const noexcept  { return filterF; }
    float getFilterResonance() const noexcept    { return filterQ; }
    float getFilterFeedback() const noexcept;
    float getFeedback() const noexcept           { return feedback; }
    float getEnvelope() const noexcept           { return envelope.getEnvelope(); }
    /** The magnitude the envelope last followed (its input plus the offset). */
    float getEnvelopeInput() const noexcept      { return envelope.getLastInput(); }

    /** The saturating curve: (1.97 - |y|) y inside -1..1, clipped to +-1 outside. */
    static float shape (float y) noexcept
    {
        if (y > 1.0f)
            return 1.0f;

        if (y <= -1.0f)
            return -1.0f;

        const double yd = y;
        return static_cast<float> ((1.97 - std::abs (yd)) * yd);
    }

private:
    /** The envelope and the last output restart after a switch-off. */
    void clearAfterSwitchOff (unsigned offs) noexcept;

    float rateRatio;
    float sampleRate;
    bool on { true };
    float preGain { 0.0f };
    float outputGain { 0.0f };
    float lastOutput = 0.0f;
    float feedback { 0.0f };
    float driveCeiling { 0.0f };
    float envelopeInputGain { 0.0f };
    EnvelopeFollower envelope;
    unsigned switchOffs = 0;          // counted by setDrive (0)
    unsigned clearedSwitchOffs = 0;   // the audio thread's count of those it has cleared
    float filterF { 0.5f };
    float filterQ { 0.0f };
    float appliedF = -1.0f, appliedQ = -1.0f;
    ResonantLowpass filter;
};
