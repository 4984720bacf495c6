#pragma once

#include "engine/dsp/DampedComb.h"
#include "engine/dsp/ResonantLowpass.h"

#include <array>

/** The spring-tank reverb: sixteen damped feedback combs in four groups of four; each
    group's alternating-sign sum modulates the input of the next, with resonant filters
    between the groups and a hard clip at the end. It sums the pair to mono and adds the
    same reverb signal to both channels.

    All of it runs on the audio thread: the signal chain calls the setters between spans. */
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
    float getLevel() const noexcept { return level; }

    /** True while the reverb rests: its level is 0 and its first three groups and their
        filters have settled where their rings no longer change and their filters go
        round short cycles, so processBlock runs only the last group and the output
        filter from a table of what the others feed them. Its first block with a level
        above 0 or another setting runs in full from the exact state. */
    bool isResting() const noexcept { return resting; }
    /** Whether both reverbs hold the same combs and filter states, to the bit (what a
        rest must leave exactly as running would). Brings the rings and filters that a
        rest leaves behind up to date first, in both. */
    bool hasSameStateAs (SpringReverb& other) noexcept;

    /** Whether the last processBlock rested instead of running the reverb (false after
        process(), which always runs in full and ends a rest). */
    bool restedInLastBlock() const noexcept { return restedLastBlock; }

private:
    void processOne (float& left, float& right, float inputLevel) noexcept;
    /** Hands changed settings to the combs and filters; true when any changed. */
    bool applyPendingSettings() noexcept;
    /** Whether the present state rests at level 0 (see isResting); sets the resting
        members when it does. Looks at the state only. */
    bool findRestingState() noexcept;
    /** n samples of the resting reverb. */
    void processResting (float* left, float* right, int n) noexcept;
    /** Moves the resting first three groups' rings and filters on by the samples rested
        since they were last moved (only their places change while resting), so that
        the state stands where running would have taken it. */
    void catchUpRest() noexcept;
    /** Ends a rest: the state brought up to date, looked for again later. */
    void endRest() noexcept;
    /** Whether left[i] + right[i] is finite for every i < n. */
    static bool sumsAreFinite (const float* left, const float* right, int n) noexcept;

    float sampleRate;
    std::array<DampedComb, numCombs> combs;
    float level { 0.00625f };
    float groupGain = 1.0f;
    ResonantLowpass inputFilter, group2Filter, group3Filter, outputFilter;

    float timbre { 0.5f };
    float decay { 0.5f };
    float damp { 0.5f };
    float appliedTimbre = -1.0f, appliedDecay = -1.0f, appliedDamp = -1.0f;

    /** A filter that, under a constant input, comes back to its state after `period`
        steps (1 when it stays): its states along the way, and where it is now. */
    struct FilterCycle
    {
        static constexpr int longest = 16;
        int period = 1, phase = 0;
        std::array<float, longest> state1 {}, state2 {};
    };

    /** What the resting first three groups feed the last group and the output filter,
        sample by sample: it repeats after `period` samples. The tables run on past one
        period by a chunk of the resting loop, so that a chunk reads them from its phase
        on without wrapping. */
    struct RestingFeed
    {
        static constexpr int longest = FilterCycle::longest * FilterCycle::longest;
        static constexpr int chunk = 64;
        int period = 1, phase = 0;
        std::array<float, longest + chunk> lastGroupInput {}, groupsMix {};
    };

    bool resting = false, restedLastBlock = false;
    /** Samples rested that the first three groups' rings and filters have not yet been
        moved on by: a block at rest only counts them (see catchUpRest). */
    int samplesBehind = 0;
    std::array<FilterCycle, 3> restingFilters;   // input, group 2, group 3
    RestingFeed restingFeed;
    /** Samples at level 0 since the resting state was last looked for. */
    int samplesSinceRestCheck = 0;
    int restCheckInterval;
};
