// The room reverb's block path: the oscillators a chunk ahead, then one sample loop over
// runs in which no ring wraps, with the four loop branches in the lanes of one vector.
// Every value comes from processOne's expression, in the same order, so the samples are
// the same to the bit.

#include "engine/effects/DigitalReverb.h"
#include "engine/dsp/WideClones.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    /** A ring's state as plain values for a loop: the buffer, its length and position. */
    struct RingCursor
    {
        float* buffer;
        int length;
        int position;
    };

    using float_lanes::Lanes;
    using float_lanes::Ints;
    constexpr float pi = DigitalReverb::pi;

    /** std::clamp (index, 0, top) in each lane, with clamp's choices: 0 where 0 > index,
        top where top < index, index otherwise (a NaN or a -0 passes). maxps and minps
        give their first operand where it is the larger, the smaller, else the second. */
    inline Lanes clampedIndex (Lanes index, Lanes top) noexcept
    {
       #if defined (__SSE2__)
        return (Lanes) _mm_min_ps ((__m128) top, _mm_max_ps (_mm_setzero_ps(), (__m128) index));
       #else
        index = index < Lanes {} ? Lanes {} : index;
        return top < index ? top : index;
       #endif
    }

    /** Slots at[k] and at[k] + 1 of array k in lane k of first and second: each pair
        side by side in memory, so one load takes both. Both slots must lie in the array. */
    inline void neighbours (const float* const* arrays, Ints at, Lanes& first, Lanes& second) noexcept
    {
       #if defined (__SSE2__)
        auto pair = [] (const float* p)
        {
            double both;
            __builtin_memcpy (&both, p, sizeof both);
            return _mm_castpd_ps (_mm_set_sd (both));
        };
        const __m128 a = _mm_unpacklo_ps (pair (arrays[0] + at[0]), pair (arrays[1] + at[1]));
        const __m128 b = _mm_unpacklo_ps (pair (arrays[2] + at[2]), pair (arrays[3] + at[3]));
        first = (Lanes) _mm_movelh_ps (a, b);
        second = (Lanes) _mm_movehl_ps (b, a);
       #else
        first = Lanes { arrays[0][at[0]], arrays[1][at[1]], arrays[2][at[2]], arrays[3][at[3]] };
        second = Lanes { arrays[0][at[0] + 1], arrays[1][at[1] + 1], arrays[2][at[2] + 1], arrays[3][at[3] + 1] };
       #endif
    }

    /** An index below 2 n brought into 0 .. n - 1 in each lane: n taken off where it is
        not above the index. */
    inline Ints wrappedIndex (Ints index, Ints n) noexcept
    {
        return index - (n & ~(n > index));
    }

    /** The four modulation values of m samples, as processOne takes them: per sample
        each oscillator steps, then is read at its phase (lanes 0 and 2) and a quarter
        behind it (lanes 1 and 3), ModulationOscillator::read in each lane. */
    void modulationInLanes (DigitalReverb::ModulationOscillator& oscA, DigitalReverb::ModulationOscillator& oscB,
                            Lanes* modulation, int m) noexcept
    {
        using Osc = DigitalReverb::ModulationOscillator;
        const float* const tables[4] = { oscA.table.data(), oscA.table.data(), oscB.table.data(), oscB.table.data() };
        const Lanes scale { oscA.tableScale, oscA.tableScale, oscB.tableScale, oscB.tableScale };
        const Lanes top = Lanes {} + static_cast<float> (Osc::tableSize);
        const Ints lastEntry = Ints {} + (Osc::tableSize - 1);
        const Ints shiftedLane { 0, -1, 0, -1 };

        float phaseA = oscA.phase, phaseB = oscB.phase;

        for (int i = 0; i < m; ++i)
        {
            // ModulationOscillator::step's phase advance.
            phaseA += oscA.increment;
            if (phaseA > pi)
                phaseA -= pi;

            phaseB += oscB.increment;
            if (phaseB > pi)
                phaseB -= pi;

            Lanes at { phaseA, phaseA - 0.25f, phaseB, phaseB - 0.25f };
            at = at + (Lanes) ((Ints) (at < Lanes {}) & shiftedLane & (Ints) (Lanes {} + pi));

            // read(): std::clamp of the index, std::min of its whole part, interpolation.
            const Lanes index = clampedIndex (at * scale, top);
            Ints whole = __builtin_convertvector (index, Ints);
            whole = lastEntry < whole ? lastEntry : whole;
            const Lanes frac = index - __builtin_convertvector (whole, Lanes);

            Lanes here, next;
            neighbours (tables, whole, here, next);
            modulation[i] = here + (next - here) * frac;
        }

        oscA.phase = phaseA;
        oscB.phase = phaseB;
    }
}

ZW6_WIDE_CLONES void DigitalReverb::processBlock (float* left, float* right, int n) noexcept
{
    // The settings join once per block.
    applyPendingLengths();
    const float g = inputDiffusion;
    const float decayNow = decay;
    const float loopG = loopDiffusion;
    const float a = dampA;
    const float b = dampB;
    const float wet = level;
    const float highPassC = inputHighPass.coefficient;
    const float lowPassC = inputLowPass.coefficient;

    // The oscillators run a chunk ahead (their four reads of a sample in lanes); the rest
    // runs sample by sample in one loop, in processOne's order, so that the input
    // filters' chain of one sample overlaps the branches' work of the others. Every value
    // comes from the same expression, in the same order, as in processOne.
    //
    // The four branches run in the lanes of one vector, branch k in lane k. In processOne
    // branch k (k > 0) reads the loop line of branch k - 1 after that branch has written
    // it in the same sample, and branch 0 reads line 3 before branch 3 writes it. The reads
    // land about half a line behind the position (the modulation stays within
    // 0.5 .. 0.504), never on the slot written in the sample, so all four reads can come
    // first, from the positions each line has when its reader runs.
    constexpr int chunkSize = 64;

    float hpLow = inputHighPass.low, hpBand = inputHighPass.band, hpHigh = inputHighPass.high;
    float lpLow = inputLowPass.low, lpBand = inputLowPass.band, lpHigh = inputLowPass.high;

    float* const preRing = preDelay.buffer.data();
    const int preLength = preDelay.length;
    int prePosition = preDelay.position;

    RingCursor diffuser[numDiffusers], first[numBranches], second[numBranches], loop[numBranches];
    for (size_t k = 0; k < numDiffusers; ++k)
        diffuser[k] = { diffusers[k].buffer.data(), diffusers[k].length, diffusers[k].position };

    Lanes state {};
    for (size_t k = 0; k < numBranches; ++k)
    {
        auto& branch = branches[k];
        first[k] = { branch.allpass1.buffer.data(), branch.allpass1.length, branch.allpass1.position };
        second[k] = { branch.allpass2.buffer.data(), branch.allpass2.length, branch.allpass2.position };
        loop[k] = { branch.loopLine.buffer.data(), branch.loopLine.length, branch.loopLine.position };
        state[k] = branch.damping;
    }

    const Ints sourceLength { loop[3].length, loop[0].length, loop[1].length, loop[2].length };
    const Ints lastIndex = sourceLength - 1;
    const Lanes sourceLengthF = __builtin_convertvector (sourceLength, Lanes);
    const float* const source[4] = { loop[3].buffer, loop[0].buffer, loop[1].buffer, loop[2].buffer };
    const Ints zero {};

    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l = left + start;
        float* const r = right + start;
        Lanes modulation[chunkSize];
        modulationInLanes (oscillatorA, oscillatorB, modulation, m);

        for (int i = 0; i < m;)
        {
            // A run in which no diffuser or branch ring reaches its end, so no position
            // wraps inside it.
            int run = m - i;
            for (const auto& c : diffuser)
                run = std::min (run, c.length - c.position);
            for (int lane = 0; lane < 4; ++lane)
                for (const RingCursor* c : { first + lane, second + lane, loop + lane })
                    run = std::min (run, c->length - c->position);

            float* const smear[numDiffusers] = { diffuser[0].buffer + diffuser[0].position, diffuser[1].buffer + diffuser[1].position,
                                                 diffuser[2].buffer + diffuser[2].position, diffuser[3].buffer + diffuser[3].position };
            float* const ring1[4] = { first[0].buffer + first[0].position, first[1].buffer + first[1].position,
                                      first[2].buffer + first[2].position, first[3].buffer + first[3].position };
            float* const ring2[4] = { second[0].buffer + second[0].position, second[1].buffer + second[1].position,
                                      second[2].buffer + second[2].position, second[3].buffer + second[3].position };
            float* const out[4] = { loop[0].buffer + loop[0].position, loop[1].buffer + loop[1].position,
                                    loop[2].buffer + loop[2].position, loop[3].buffer + loop[3].position };

            // Where each source line stands when its reader runs: line 3 before its write
            // in the sample, lines 0 .. 2 one step on after theirs. That step may land on
            // the line's length instead of wrapping to 0: j below wraps it the same way.
            const Ints atStart { loop[3].position, loop[0].position + 1, loop[1].position + 1, loop[2].position + 1 };

            for (int t = 0; t < run; ++t)
            {
                const int s = i + t;

                // StateVariable::step of the high-pass on the sum, then of the low-pass on
                // the high-pass's high output.
                const float in = l[s] + r[s];
                hpLow = hpLow + highPassC * hpBand;
                hpHigh = in - hpLow - hpBand;
                hpBand = hpBand + highPassC * hpHigh;

                lpLow = lpLow + lowPassC * lpBand;
                lpHigh = hpHigh - lpLow - lpBand;
                lpBand = lpBand + lowPassC * lpHigh;

                // Pre-delay: write, advance, then read the oldest sample at the new position.
                preRing[prePosition] = lpLow + 1.0e-8f;
                if (++prePosition >= preLength)
                    prePosition = 0;
                float x = preRing[prePosition];

                // The four input diffusers (Allpass::step).
                for (float* const ring : smear)
                {
                    const float y = ring[t] - g * x;
                    ring[t] = x + g * y;
                    x = y;
                }

                // DelayRing::readAt in each lane.
                const Lanes fraction = modulation[s];
                const Lanes wanted = sourceLengthF - sourceLengthF * fraction;
                Ints whole = __builtin_convertvector (wanted, Ints);
                whole = whole < zero ? zero : whole;
                whole = lastIndex < whole ? lastIndex : whole;

                const Ints j = wrappedIndex (atStart + t + whole, sourceLength);

                // The slot after j, which is slot 0 where j is a line's last.
                Lanes older, newer;
                const Ints atLast = j == lastIndex;
                if (__builtin_memcmp (&atLast, &zero, sizeof atLast) == 0)
                {
                    neighbours (source, j, older, newer);
                }
                else
                {
                    const Ints k = wrappedIndex (j + 1, sourceLength);
                    older = Lanes { source[0][j[0]], source[1][j[1]], source[2][j[2]], source[3][j[3]] };
                    newer = Lanes { source[0][k[0]], source[1][k[1]], source[2][k[2]], source[3][k[3]] };
                }
                Lanes v = (older + (newer - older) * (wanted - __builtin_convertvector (whole, Lanes))) * decayNow + x;

                // The two allpasses of each branch (Allpass::step in each lane).
                for (float* const* rings : { ring1, ring2 })
                {
                    const Lanes held { rings[0][t], rings[1][t], rings[2][t], rings[3][t] };
                    const Lanes y = held - loopG * v;
                    const Lanes back = v + loopG * y;

                    for (int lane = 0; lane < 4; ++lane)
                        rings[lane][t] = back[lane];

                    v = y;
                }

                state = a * v + b * state;

                for (int lane = 0; lane < 4; ++lane)
                    out[lane][t] = state[lane];

                l[s] += wet * state[0];
                r[s] += wet * state[2];
            }

            i += run;
            for (auto* c : { diffuser + 0, diffuser + 1, diffuser + 2, diffuser + 3 })
            {
                c->position += run;
                if (c->position >= c->length)
                    c->position = 0;
            }
            for (int lane = 0; lane < 4; ++lane)
            {
                for (RingCursor* c : { first + lane, second + lane, loop + lane })
                {
                    c->position += run;
                    if (c->position >= c->length)
                        c->position = 0;
                }
            }
        }
    }

    inputHighPass.low = hpLow; inputHighPass.band = hpBand; inputHighPass.high = hpHigh;
    inputLowPass.low = lpLow; inputLowPass.band = lpBand; inputLowPass.high = lpHigh;
    preDelay.position = prePosition;

    for (size_t k = 0; k < numDiffusers; ++k)
        diffusers[k].position = diffuser[k].position;

    for (size_t k = 0; k < numBranches; ++k)
    {
        auto& branch = branches[k];
        branch.allpass1.position = first[k].position;
        branch.allpass2.position = second[k].position;
        branch.loopLine.position = loop[k].position;
        branch.damping = state[k];
    }
}
