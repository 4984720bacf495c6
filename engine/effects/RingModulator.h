#pragma once


/** Multiplies the stereo signal by an audio-rate triangle (80 .. 3200 Hz over the rate
    control). Depth 1 swings the gain between 1 and 0, depth 2 between 1 and -1, which
    removes the carrier and leaves the sidebands.

    All of it runs on the audio thread: the signal chain calls the setters between spans. */
class RingModulator
{
public:
    /** The only mode in use: the triangle runs at audio rate (rate x 800 Hz). */
    static constexpr int audioRateRingMode = 3;

    explicit RingModulator (float sampleRate);

    /** In place; does nothing while the rate is 0.001 or less. */
    void process (float& left, float& right) noexcept;

    /** Triangle frequency = rate x 800 Hz; the chain passes 3.9 x + 0.1. */
    void setRate (float rate);

    /** Modulation depth; the chain passes 2 x (0 .. 2). */
    void setDepth (float depth);

    /** Selects the audio-rate ring mode and recomputes the phase increment. */
    void setRingMode();

    float getRate() const noexcept            { return rate; }
    float getDepth() const noexcept           { return depth; }
    float getModulationValue() const noexcept { return modulationValue; }
    float getPhaseIncrement() const noexcept  { return phase.increment; }

private:
    struct PhaseAccumulator
    {
        float phase = 0.0f;
        float stepPerHz = 0.0f;
        float increment { 0.0f };
    };

    void updateIncrement() noexcept;

    float sampleRate;
    float depth { 0.5f };
    float rate { 5.0f };
    float modulationValue = 0.0f;
    int mode = audioRateRingMode;
    PhaseAccumulator phase;
};
