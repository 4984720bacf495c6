#pragma once

#include "engine/dsp/FloatLanes.h"
#include "engine/effects/GainSmoother.h"

#include <atomic>
#include <cstddef>

/** The output equaliser: a bass shelf at 220 Hz, a middle band of adjustable frequency
    and a treble shelf at 3600 Hz, in series, followed by the output volume.

    All of it runs on the audio thread, the setters called by the signal chain between
    spans; only the middle frequency, which the editor reads, is atomic. */
class Equalizer
{
public:
    explicit Equalizer (float sampleRate);

    /** One sample (inline: the chain calls it in its per-stage loop). */
    void process (float& left, float& right) noexcept
    {
        // Left in lane 0, right in lane 1: each lane runs the scalar filter.
        float_lanes::Lanes x { left, right, 0.0f, 0.0f };
        bass.run<Band::Output::low> (x);
        middle.run<Band::Output::band> (x);
        treble.run<Band::Output::high> (x);

        const float v = volume.step (volumeTarget);
        left = x[0] * v;
        right = x[1] * v;
    }

    /** process over n samples, the settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** Output volume from the normalised control: target = sin (pi/2 x) squared. */
    void setVolume (float x);

    /** Band gains from the normalised controls: -12 dB at 0, flat at 0.5, +12 dB at 1. */
    void setBass (float x);
    void setMiddle (float x);
    void setTreble (float x);

    /** Middle band frequency 7600 x cubed + 400 Hz (400 .. 8000 Hz). */
    void setMiddleFrequency (float x);

    float getMiddleFrequency() const noexcept { return middleFrequency.load (std::memory_order_relaxed); }
    float getVolumeTarget() const noexcept    { return volumeTarget; }

    /** Writes the middle frequency as "%d Hz" (truncated to whole hertz). */
    void getMiddleFrequencyText (char* buffer, std::size_t size) const;

    /** Linear gain minus one of a band control value x (0 for x = 0.5). */
    static float bandGainFromControl (float x);

    /** One band of the equaliser: a state-variable filter (damping 1) per channel whose
        low, band or high output, times the band gain minus one, is added to the input. */
    struct Band
    {
        enum class Output { low, band, high };

        Band (float sampleRate, float frequency, Output output) noexcept;

        void setFrequency (float frequency) noexcept;
        void setGain (float gainMinusOne) noexcept { g = gainMinusOne; }
        float getGain() const noexcept             { return g; }
        float getCoefficient() const noexcept      { return f; }

        void process (float& left, float& right) noexcept;

        /** process() for a band whose output is known at compile time, on the pair in
            lanes 0 (left) and 1 (right). */
        template <Output which>
        void run (float_lanes::Lanes& x) noexcept
        {
            step<which> (state, x, f, g);
        }

        /** The state-variable filters of both channels, left in lane 0, right in lane 1. */
        struct State
        {
            float_lanes::Lanes low {}, band {}, high {};
        };

        /** One sample of the filter (damping 1), the chosen output added times the gain. */
        template <Output which>
        static void step (State& c, float_lanes::Lanes& x, float coef, float gain) noexcept
        {
            c.low = c.low + coef * c.band;
            c.high = x - c.low - c.band;
            c.band = c.band + coef * c.high;

            if constexpr (which == Output::low)       x += gain * c.low;
            else if constexpr (which == Output::band) x += gain * c.band;
            else                                      x += gain * c.high;
        }

        float k;
        float frequencyLimit;
        float f { 0.0f };
        float g { 0.0f };
        Output output;

        State state;
    };

    const Band& getBassBand() const noexcept   { return bass; }
    const Band& getMiddleBand() const noexcept { return middle; }
    const Band& getTrebleBand() const noexcept { return treble; }

private:
    float volumeTarget;
    std::atomic<float> middleFrequency { 1350.0f };
    Band bass, middle, treble;
    GainSmoother volume { 0.99f };
};
