#pragma once

#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

/** A feedback comb with a one-pole damping filter inside the loop. Its length can be
    set anywhere in 1 .. capacity without reallocating.
*/
class DampedComb
{
public:
    DampedComb() = default;

    /** Buffer of n zeros, length and capacity n, filter state, feedback and damping 0. */
    void create (int n);

    void setFeedback (float g) noexcept { feedback = g; }
    void setDamp (float d) noexcept { damp = d; damp2 = 1.0f - d; }

    /** Delay in samples, clamped to 1 .. capacity; clears the last `length` slots of
        the capacity and restarts the ring at slot 0.
    */
    void setLength (int n) noexcept;

    /** As setLength (int (capacity x fraction)). */
    void setLengthFraction (float fraction) noexcept;

    /** Zeroes the buffer. */
    void clear() noexcept;

    float step (float x) noexcept
    {
        const float y = buffer[(std::size_t) position];
        lastOutput = y;
        filterState = filterState * damp + y * damp2;
        buffer[(std::size_t) position] = filterState * feedback + x;
        if (++position >= length)
            position = 0;
        return y;
    }

    /** Four combs that share one input, stepped side by side in the lanes of one vector:
        each lane does the scalar arithmetic of step() in the same order, so the results
        are the same to the bit. Taken from four consecutive combs for a run of samples in
        which none of their rings reaches its end (see samplesToEnd), then put back. */
    struct Four
    {
        explicit Four (DampedComb* combs) noexcept
            : c (combs),
              state { c[0].filterState, c[1].filterState, c[2].filterState, c[3].filterState },
              d { c[0].damp, c[1].damp, c[2].damp, c[3].damp },
              d2 { c[0].damp2, c[1].damp2, c[2].damp2, c[3].damp2 },
              g { c[0].feedback, c[1].feedback, c[2].feedback, c[3].feedback },
              last { c[0].lastOutput, c[1].lastOutput, c[2].lastOutput, c[3].lastOutput },
              slot { c[0].buffer.data() + c[0].position, c[1].buffer.data() + c[1].position,
                     c[2].buffer.data() + c[2].position, c[3].buffer.data() + c[3].position }
        {
        }

        /** step (x) of each comb at sample t of the run; returns the four outputs. */
        float_lanes::Lanes step (float x, int t) noexcept
        {
            const float_lanes::Lanes y { slot[0][t], slot[1][t], slot[2][t], slot[3][t] };
            state = state * d + y * d2;
            const float_lanes::Lanes w = state * g + x;
            slot[0][t] = w[0];
            slot[1][t] = w[1];
            slot[2][t] = w[2];
            slot[3][t] = w[3];
            last = y;
            return y;
        }

        /** Puts the state back after `run` steps. */
        void finish (int run) noexcept
        {
            for (int k = 0; k < 4; ++k)
            {
                c[k].filterState = state[k];
                c[k].lastOutput = last[k];
                c[k].position += run;
                if (c[k].position >= c[k].length)
                    c[k].position = 0;
            }
        }

        DampedComb* c;
        float_lanes::Lanes state, d, d2, g, last;
        float* slot[4];
    };

    /** Up to sixteen distinct values (compared bit for bit). */
    struct ValueSet
    {
        static constexpr int capacity = 16;
        float values[capacity] {};
        int count = 0;

        /** Adds x unless it is there already; false when there is no room for it. */
        bool add (float x) noexcept;
    };

    /** Whether the comb rests while its input keeps to a set of values: one whole turn
        of step() from the present state, whichever of the inputs comes at each step,
        would write back into every slot exactly the value it read there and end with
        the filter state it started with (the filter state follows the values read
        alone), so the ring never changes again. Changes nothing; fills `values` with the
        values the ring holds and `stateMoves` with whether the filter state changes on
        the way round. False when it does not rest, or when the ring holds more values
        than a ValueSet. */
    bool restsUnder (const ValueSet& inputs, ValueSet& values, bool& stateMoves) const noexcept;

    /** n steps of a comb that rests with a filter state that stays (see restsUnder):
        only the position moves on, since every write would give its slot back its
        value. */
    void stepResting (int n) noexcept;

    /** Whether both combs hold the same ring, position, length, coefficients and states,
        to the bit. */
    bool hasSameStateAs (const DampedComb& other) const noexcept;

    /** Steps until the ring reaches its end and wraps. */
    int samplesToEnd() const noexcept { return length - position; }

    float getFeedback() const noexcept { return feedback; }
    float getDamp() const noexcept { return damp; }
    float getLastOutput() const noexcept { return lastOutput; }
    int getLength() const noexcept { return length; }
    int getCapacity() const noexcept { return capacity; }

private:
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int position = 0;
    int capacity = 1;
    int length = 1;
    float feedback = 0.0f;
    float filterState = 0.0f;
    float damp = 0.0f;
    float damp2 = 1.0f;
    float lastOutput = 0.0f;
};
