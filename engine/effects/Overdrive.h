#pragma once

#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/ResonantLowpass.h"

#include <algorithm>
#include <atomic>
#include <cmath>

/** Drives the mono sum into a soft-saturating curve and a resonant low-pass. The
    louder the signal (followed by an envelope), the less extra gain it gets. A drive
    of exactly 0 switches the block off: the signal then passes unchanged.

    The setters may run on any thread while the audio thread calls process(); the
    settings they derive are stored as single values, and the envelope is cleared on
    the audio thread when the block has been switched off. */
class Overdrive
{
public:
    explicit Overdrive (float sampleRate);

    /** One sample (inline: the chain calls it in its per-stage loop). */
    float process (float m) noexcept
    {
        const unsigned offs = switchOffs.load (std::memory_order_relaxed);

        if (offs != clearedSwitchOffs)
            clearAfterSwitchOff (offs);

        if (! on.load (std::memory_order_relaxed))
            return m;

        const float f = filterF.load (std::memory_order_relaxed);
        const float q = filterQ.load (std::memory_order_relaxed);

        if (f != appliedF || q != appliedQ)
        {
            filter.setup (f, q);
            appliedF = f;
            appliedQ = q;
        }

        float x = m + feedback.load (std::memory_order_relaxed) * lastOutput;
        const float env = envelope.step (x * envelopeInputGain.load (std::memory_order_relaxed));

        x *= std::max (1.0f, driveCeiling.load (std::memory_order_relaxed) - env);

        const float gainOut = outputGain.load (std::memory_order_relaxed);
        const float shaped = shape (x * preGain.load (std::memory_order_relaxed));
        const float output = filter.lowpass (shaped * gainOut) * gainOut;

        lastOutput = output;
        return output;
    }


    /** Drive 0..1 ("sld_Drive"); 0 switches the block off. */
    void setDrive (float drive);

    /** Feedback of the last output into the input: 0.5 x. */
    void setFeedback (float x);

    bool isOn() const noexcept                   { return on.load (std::memory_order_relaxed); }
    float getPreGain() const noexcept            { return preGain.load (std::memory_order_relaxed); }
    float getOutputGain() const noexcept         { return outputGain.load (std::memory_order_relaxed); }
    float getDriveCeiling() const noexcept       { return driveCeiling.load (std::memory_order_relaxed); }
    float getEnvelopeInputGain() const noexcept  { return envelopeInputGain.load (std::memory_order_relaxed); }
    float getFilterCoefficient() const noexcept  { return filterF.load (std::memory_order_relaxed); }
    float getFilterResonance() const noexcept    { return filterQ.load (std::memory_order_relaxed); }
    float getFilterFeedback() const noexcept;
    float getFeedback() const noexcept           { return feedback.load (std::memory_order_relaxed); }
    float getEnvelope() const noexcept           { return envelope.getEnvelope(); }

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
    std::atomic<bool> on { true };
    std::atomic<float> preGain { 0.0f };
    std::atomic<float> outputGain { 0.0f };
    float lastOutput = 0.0f;
    std::atomic<float> feedback { 0.0f };
    std::atomic<float> driveCeiling { 0.0f };
    std::atomic<float> envelopeInputGain { 0.0f };
    EnvelopeFollower envelope;
    std::atomic<unsigned> switchOffs { 0 };   // counted by setDrive (0)
    unsigned clearedSwitchOffs = 0;           // the audio thread's count of those it has cleared
    std::atomic<float> filterF { 0.5f };
    std::atomic<float> filterQ { 0.0f };
    float appliedF = -1.0f, appliedQ = -1.0f;
    ResonantLowpass filter;
};
