#pragma once

#include <array>
#include <cstddef>
#include <vector>

/** The room reverb near the end of the chain, a plate-style design: the sum of both
    channels is band-limited, delayed by the pre-delay, smeared by four input diffusers
    and fed into a loop of four branches (modulated read, two allpasses, damping, long
    delay). The left output is taken from the first branch, the right from the third.

    Every buffer is sized for the sample rate at construction; room size and pre-delay
    choose lengths inside them, taken up at the start of the next sample. All of it runs on
    the audio thread: the signal chain calls the setters between spans. */
class DigitalReverb
{
public:
    explicit DigitalReverb (float sampleRate);

    void process (float& left, float& right) noexcept;
    /** process over n samples, the pending settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** Clears every delay buffer, position, input filter and damping state (the
        modulation oscillators keep their phases). For the offline render, before it
        starts; not concurrent with process(). */
    void reset() noexcept;

    /** Wet level (the chain passes the control value squared). */
    void setLevel (float level);

    /** Loop gain (the chain passes 0.62 x + 0.3). */
    void setDecay (float decay);

    /** Damping in the loop: b = 0.95 x, a = 1 - b. */
    void setDamping (float x);

    /** Input diffusers' coefficient 0.7 sqrt (x) + 0.01; the loop allpasses' 0.1 more. */
    void setDiffusion (float x);

    /** Pre-delay of 0.99 x squared + 0.01 times 250 ms (x clamped to 0..1). */
    void setPreDelay (float x);

    /** Loop allpass lengths 0.92 x squared + 0.08 of their maxima (x clamped to 0..1);
        the loop allpasses are cleared when the new lengths take effect. */
    void setRoomSize (float x);

    /** Input high-pass coefficient (the chain passes the control value squared). */
    void setHighPassCoefficient (float c);

    /** Input low-pass coefficient (the chain passes the control value). */
    void setLowPassCoefficient (float c);

    // What tests and the offline render may want to check.
    int getPreDelayLength() const noexcept        { return preDelay.length; }
    int getMaxPreDelayLength() const noexcept     { return preDelay.capacity; }
    int getDiffuserLength (int i) const noexcept  { return diffusers[(size_t) i].length; }
    int getLoopDelayLength (int branch) const noexcept       { return branches[(size_t) branch].loopLine.length; }
    int getLoopAllpassMaximum (int branch, int which) const noexcept;
    int getLoopAllpassLength (int branch, int which) const noexcept;

    static constexpr int numBranches = 4;
    /** The oscillators' phase runs over 0 .. pi (their tables hold half a period). */
    static constexpr float pi = 3.14159265358979f;
    static constexpr int numDiffusers = 4;

    /** Sine modulation from a table of half a period: values 0.5 .. 0.5 + depth. */
    struct ModulationOscillator
    {
        ModulationOscillator (float sampleRate, float depth, float hz);

        float step() noexcept;
        float read (float at) const noexcept;

        static constexpr int tableSize = 512;
        float rateFactor;
        float tableScale;
        float tableStep;
        float phase = 0.0f;
        float increment;
        std::array<float, tableSize + 1> table {};
    };

private:
    void processOne (float& left, float& right) noexcept;
    /** A ring with a fixed capacity and a current length inside it. */
    struct Ring
    {
        explicit Ring (int capacityToUse);
        void setLength (int newLength) noexcept;
        void clear() noexcept;

        int capacity;
        int length;
        int position = 0;
        std::vector<float> buffer;
    };

    struct Allpass : Ring
    {
        using Ring::Ring;
        float step (float x, float g) noexcept;
    };

    /** A ring read at a fraction of its length. The block path keeps slot 0's value in
        the slot past the end as well (processBlock), to read any slot and the next
        without wrapping; the per-sample path neither needs nor keeps that copy. */
    struct DelayRing : Ring
    {
        using Ring::Ring;
        float readAt (float fraction) const noexcept;
        void write (float x) noexcept;
    };

    struct StateVariable
    {
        float step (float x) noexcept;
        float coefficient { 0.0f };
        float low = 0.0f, band = 0.0f, high = 0.0f;
    };

    struct Branch
    {
        Branch (int allpass1Max, int allpass2Max, int loopLength)
            : allpass1 (allpass1Max), allpass2 (allpass2Max), loopLine (loopLength) {}

        Allpass allpass1, allpass2;
        float damping = 0.0f;
        DelayRing loopLine;
    };

    void applyPendingLengths() noexcept;
    void applyRoomScale (float scale) noexcept;
    float runBranch (Branch& branch, const DelayRing& source, float modulation, float input,
                     float decayNow, float loopG, float dampA, float dampB) noexcept;

    float sampleRate;
    float rateFactor;
    float level { 0.0625f };
    float decay { 0.734f };
    ModulationOscillator oscillatorA, oscillatorB;
    Ring preDelay;
    std::array<Allpass, numDiffusers> diffusers;
    std::array<Branch, numBranches> branches;
    float dampB { 0.475f };
    float dampA { 0.525f };
    float inputDiffusion { 0.0f };
    float loopDiffusion { 0.0f };
    StateVariable inputHighPass, inputLowPass;

    int requestedPreDelayLength { 1 };
    float requestedRoomScale { 1.0f };
    float appliedRoomScale = -1.0f;
};
