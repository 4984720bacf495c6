#pragma once

#include "engine/dsp/DampedComb.h"
#include "engine/dsp/ResonantLowpass.h"

#include <array>
#include <atomic>

/** The spring-tank reverb: sixteen damped feedback combs in four groups of four; each
    group's alternating-sign sum modulates the input of the next, with resonant filters
    between the groups and a hard clip at the end. It sums the pair to mono and adds the
    same reverb signal to both channels.

    The setters may run on any thread while the audio thread calls process(): they store
    single values, which process() hands to the combs and filters at its next sample. */
class SpringReverb
{
public:
    static constexpr int numCombs = 16;

    explicit SpringReverb (float sampleRate);

    void process (float& left, float& right) noexcept;
    /** process over n samples, the pending settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** Input gain 0.025 x squared ("sld_SpringReverbLevel"). */
    void setLevel (float x);

    /** Voicing of the filters after groups 2 and 3 ("sld_SpringReverbTimbre"). */
    void setTimbre (float x);

    /** Comb feedback 0.08 x + 0.9; the last group 0.94 times that ("sld_SpringReverbDecay"). */
    void setDecay (float x);

    /** Comb damping 0.2 x + 0.5 ("sld_SpringReverbDamp"). */
    void setDamp (float x);

    /** Zeroes every comb over its whole capacity, the combs' damping states and the
        four filters' states; comb positions stay. For the offline render, before it
        starts. */
    void reset() noexcept;

    /** Comb delays in seconds; each comb's capacity is twice its delay, its length half
        the capacity. */
    static const std::array<float, numCombs>& combSeconds() noexcept;

    const DampedComb& getComb (int i) const noexcept { return combs[(size_t) i]; }
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }

private:
    void processOne (float& left, float& right) noexcept;
    void applyPendingSettings() noexcept;

    float sampleRate;
    std::array<DampedComb, numCombs> combs;
    std::atomic<float> level { 0.00625f };
    float groupGain = 1.0f;
    ResonantLowpass inputFilter, group2Filter, group3Filter, outputFilter;

    std::atomic<float> timbre { 0.5f };
    std::atomic<float> decay { 0.5f };
    std::atomic<float> damp { 0.5f };
    float appliedTimbre = -1.0f, appliedDecay = -1.0f, appliedDamp = -1.0f;
};
