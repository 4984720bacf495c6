// The room reverb's block path, chunk by chunk in passes: the oscillators, the input's
// path to the loop, the loop lines' reads, then the branches' allpasses, damping and
// writes. Every value comes from processOne's expression, in the same order, so the
// samples are the same to the bit.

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

    /** Four lanes' vectors turned so that vector k holds lane k of each, in their order. */
    inline void transposed (Lanes (&v)[4]) noexcept
    {
       #if defined (__SSE2__)
        __m128 a = (__m128) v[0], b = (__m128) v[1], c = (__m128) v[2], d = (__m128) v[3];
        _MM_TRANSPOSE4_PS (a, b, c, d);
        v[0] = (Lanes) a; v[1] = (Lanes) b; v[2] = (Lanes) c; v[3] = (Lanes) d;
       #else
        Lanes t[4];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                t[k][i] = v[i][k];
        for (int k = 0; k < 4; ++k)
            v[k] = t[k];
       #endif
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

        // Each phase in two lanes, A's in 0 and 1, B's in 2 and 3: each lane steps as
        // its oscillator does, so both lanes of a pair hold the same value.
        Lanes phase { oscA.phase, oscA.phase, oscB.phase, oscB.phase };
        const Lanes increment { oscA.increment, oscA.increment, oscB.increment, oscB.increment };
        const Lanes half = Lanes {} + pi;
        const Lanes quarterBehind { 0.0f, 0.25f, 0.0f, 0.25f };

        for (int i = 0; i < m; ++i)
        {
            // ModulationOscillator::step's phase advance: pi taken off where the phase
            // passed it (x - 0 is x elsewhere, to the bit).
            phase = phase + increment;
            phase = phase - (Lanes) ((Ints) (phase > half) & (Ints) half);

            // The phase, and a quarter behind it in lanes 1 and 3 (x - 0 is x).
            Lanes at = phase - quarterBehind;
            at = at + (Lanes) ((Ints) (at < Lanes {}) & shiftedLane & (Ints) half);

            // read(): std::clamp of the index, std::min of its whole part, interpolation.
            const Lanes index = clampedIndex (at * scale, top);
            Ints whole = __builtin_convertvector (index, Ints);
            whole = lastEntry < whole ? lastEntry : whole;
            const Lanes frac = index - __builtin_convertvector (whole, Lanes);

            Lanes here, next;
            neighbours (tables, whole, here, next);
            modulation[i] = here + (next - here) * frac;
        }

        oscA.phase = phase[0];
        oscB.phase = phase[2];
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

    // The oscillators run a chunk ahead (their four reads of a sample in lanes), then the
    // input's path to the loop, which does not depend on the loop, then the loop. Every
    // value comes from the same expression, in the same order, as in processOne.
    //
    // The four branches run in the lanes of one vector, branch k in lane k. In processOne
    // branch k (k > 0) reads the loop line of branch k - 1 after that branch has written
    // it in the same sample, and branch 0 reads line 3 before branch 3 writes it. The reads
    // land about half a line behind the position (the modulation stays within
    // 0.5 .. 0.504), far more than a chunk (the shortest line is 0.09 s long: half of it
    // is more than a chunk at any rate above 1.5 kHz), so a chunk's reads can all come
    // first, from the positions each line has when its reader runs, and its writes after.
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

    // Slot 0's copy past each line's end: the per-sample path may have written slot 0
    // since the last block.
    for (const auto& c : loop)
        c.buffer[c.length] = c.buffer[0];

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

        // The input's path to the loop does not depend on the loop: the input filters and
        // the pre-delay sample by sample first, then each input diffuser over the chunk.
        alignas (16) float input[chunkSize];
        for (int s = 0; s < m; ++s)
        {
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
            input[s] = preRing[prePosition];
        }

        // Allpass::step of each diffuser. A diffuser reads the slot it wrote a whole ring
        // ago, so its samples within a run of its ring do not depend on each other and go
        // four at a time.
        int beforeAWrap = m;
        for (const auto& c : diffuser)
            beforeAWrap = std::min (beforeAWrap, c.length - c.position);

        if (beforeAWrap == m)
        {
            // No diffuser wraps in the chunk (the usual case): all four in one loop.
            float* const slot[numDiffusers] = { diffuser[0].buffer + diffuser[0].position, diffuser[1].buffer + diffuser[1].position,
                                                diffuser[2].buffer + diffuser[2].position, diffuser[3].buffer + diffuser[3].position };
            int t = 0;

            for (; t + 4 <= m; t += 4)
            {
                Lanes v = float_lanes::load (input + t);
                for (float* const at : slot)
                {
                    const Lanes y = float_lanes::load (at + t) - g * v;
                    float_lanes::store (at + t, v + g * y);
                    v = y;
                }
                float_lanes::store (input + t, v);
            }
            for (; t < m; ++t)
            {
                float v = input[t];
                for (float* const at : slot)
                {
                    const float y = at[t] - g * v;
                    at[t] = v + g * y;
                    v = y;
                }
                input[t] = v;
            }

            for (auto& c : diffuser)
            {
                c.position += m;
                if (c.position >= c.length)
                    c.position = 0;
            }
        }
        else
        {
            for (auto& c : diffuser)
            {
                for (int i = 0; i < m;)
                {
                    const int run = std::min (m - i, c.length - c.position);
                    float* const slot = c.buffer + c.position;
                    float* const x = input + i;
                    int t = 0;

                    for (; t + 4 <= run; t += 4)
                    {
                        const Lanes v = float_lanes::load (x + t);
                        const Lanes y = float_lanes::load (slot + t) - g * v;
                        float_lanes::store (slot + t, v + g * y);
                        float_lanes::store (x + t, y);
                    }
                    for (; t < run; ++t)
                    {
                        const float y = slot[t] - g * x[t];
                        slot[t] = x[t] + g * y;
                        x[t] = y;
                    }

                    i += run;
                    c.position += run;
                    if (c.position >= c.length)
                        c.position = 0;
                }
            }
        }

        // The loop lines' reads and each branch's input (lanes are branches), in runs in
        // which no line's position wraps. The positions are the lines' as they stand at
        // each sample: the writes come in the pass after, and no read lands within a
        // chunk of the slot being written (see above).
        alignas (16) Lanes loopInput[chunkSize];
        {
            int readAt[numBranches] = { loop[0].position, loop[1].position, loop[2].position, loop[3].position };

            for (int i = 0; i < m;)
            {
                int run = m - i;
                for (int lane = 0; lane < 4; ++lane)
                    run = std::min (run, loop[lane].length - readAt[lane]);

                // Where each source line stands when its reader runs: line 3 before its
                // write in the sample, lines 0 .. 2 one step on after theirs. That step may
                // land on the line's length instead of wrapping to 0: j below wraps it the
                // same way.
                const Ints atStart { readAt[3], readAt[0] + 1, readAt[1] + 1, readAt[2] + 1 };

                for (int t = 0; t < run; ++t)
                {
                    const int s = i + t;

                    // DelayRing::readAt in each lane.
                    const Lanes fraction = modulation[s];
                    const Lanes wanted = sourceLengthF - sourceLengthF * fraction;
                    Ints whole = __builtin_convertvector (wanted, Ints);
                    whole = whole < zero ? zero : whole;
                    whole = lastIndex < whole ? lastIndex : whole;

                    const Ints j = wrappedIndex (atStart + t + whole, sourceLength);

                    // The slot after j, which is slot 0 where j is a line's last: the slot
                    // past the end holds slot 0's value (see DelayRing).
                    Lanes older, newer;
                    neighbours (source, j, older, newer);
                    loopInput[s] = (older + (newer - older) * (wanted - __builtin_convertvector (whole, Lanes))) * decayNow + input[s];
                }

                i += run;
                for (int lane = 0; lane < 4; ++lane)
                {
                    readAt[lane] += run;
                    if (readAt[lane] >= loop[lane].length)
                        readAt[lane] = 0;
                }
            }
        }

        // Then, in runs in which no branch ring reaches its end, each branch's two
        // allpasses four samples of the branch at a time (a ring reads the slot it wrote a
        // whole ring ago, so four slots before its end go together), the damping sample by
        // sample with the branches in lanes, and the loop lines' writes and the outputs
        // four samples at a time again; the run's last samples with the branches in lanes.
        for (int i = 0; i < m;)
        {
            int run = m - i;
            for (int lane = 0; lane < 4; ++lane)
                for (const RingCursor* c : { first + lane, second + lane, loop + lane })
                    run = std::min (run, c->length - c->position);

            float* const ring1[4] = { first[0].buffer + first[0].position, first[1].buffer + first[1].position,
                                      first[2].buffer + first[2].position, first[3].buffer + first[3].position };
            float* const ring2[4] = { second[0].buffer + second[0].position, second[1].buffer + second[1].position,
                                      second[2].buffer + second[2].position, second[3].buffer + second[3].position };
            float* const out[4] = { loop[0].buffer + loop[0].position, loop[1].buffer + loop[1].position,
                                    loop[2].buffer + loop[2].position, loop[3].buffer + loop[3].position };

            int t = 0;
            for (; t + 4 <= run; t += 4)
            {
                const int s = i + t;
                Lanes v[4] = { loopInput[s], loopInput[s + 1], loopInput[s + 2], loopInput[s + 3] };
                transposed (v);

                for (int k = 0; k < numBranches; ++k)
                {
                    for (float* const* rings : { ring1, ring2 })
                    {
                        float* const slot = rings[k] + t;
                        const Lanes y = float_lanes::load (slot) - loopG * v[k];
                        float_lanes::store (slot, v[k] + loopG * y);
                        v[k] = y;
                    }
                }

                transposed (v);
                for (auto& w : v)
                {
                    state = a * w + b * state;
                    w = state;
                }
                transposed (v);

                for (int k = 0; k < numBranches; ++k)
                    float_lanes::store (out[k] + t, v[k]);

                float_lanes::store (l + s, float_lanes::load (l + s) + wet * v[0]);
                float_lanes::store (r + s, float_lanes::load (r + s) + wet * v[2]);
            }
            for (; t < run; ++t)
            {
                const int s = i + t;
                Lanes v = loopInput[s];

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

            // Slot 0 of a line, where this run wrote it, is copied past the line's end (a
            // run that writes slot 0 starts there). Its reader, half a line behind, reaches
            // that copy long after this run.
            for (int lane = 0; lane < 4; ++lane)
                if (loop[lane].position == 0)
                    loop[lane].buffer[loop[lane].length] = loop[lane].buffer[0];

            i += run;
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
