#pragma once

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

    /** Four combs that share one input, each stepped as by step() over n samples: the
        output of comb k at sample i lands in output[4 i + k]. The four run side by side
        in the lanes of one vector; each lane does the scalar arithmetic of step() in the
        same order, so the results are the same to the bit. */
    static void processFour (DampedComb* four, const float* input, float* output, int n) noexcept;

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
