#include "engine/dsp/DampedComb.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>

void DampedComb::create (int n)
{
    // At least one slot, so that step() always has a slot to read.
    capacity = std::max (1, n);
    length = capacity;
    std::vector<float> fresh ((size_t) capacity, 0.0f);
    buffer.swap (fresh);
    position = 0;
    filterState = 0.0f;
    feedback = 0.0f;
    setDamp (0.0f);
    lastOutput = 0.0f;
}

void DampedComb::setLength (int n) noexcept
{
    length = std::min (std::max (1, n), capacity);

    for (int i = capacity - length; i < capacity; ++i)
        buffer[(size_t) i] = 0.0f;

    position = 0;
}

void DampedComb::setLengthFraction (float fraction) noexcept
{
    setLength ((int) ((float) capacity * fraction));
}

void DampedComb::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void DampedComb::processFour (DampedComb* c, const float* input, float* output, int n) noexcept
{
    using float_lanes::Lanes;

    Lanes state  { c[0].filterState, c[1].filterState, c[2].filterState, c[3].filterState };
    const Lanes d  { c[0].damp, c[1].damp, c[2].damp, c[3].damp };
    const Lanes d2 { c[0].damp2, c[1].damp2, c[2].damp2, c[3].damp2 };
    const Lanes g  { c[0].feedback, c[1].feedback, c[2].feedback, c[3].feedback };

    float* const ring[4] = { c[0].buffer.data(), c[1].buffer.data(), c[2].buffer.data(), c[3].buffer.data() };
    const int length[4] = { c[0].length, c[1].length, c[2].length, c[3].length };
    int pos[4] = { c[0].position, c[1].position, c[2].position, c[3].position };

    for (int i = 0; i < n;)
    {
        // A run in which no ring reaches its end: no wrap to check per sample.
        int run = n - i;
        for (int k = 0; k < 4; ++k)
            run = std::min (run, length[k] - pos[k]);

        float* const s0 = ring[0] + pos[0];
        float* const s1 = ring[1] + pos[1];
        float* const s2 = ring[2] + pos[2];
        float* const s3 = ring[3] + pos[3];

        for (int j = 0; j < run; ++j)
        {
            const Lanes y { s0[j], s1[j], s2[j], s3[j] };
            state = state * d + y * d2;
            const Lanes w = state * g + input[i + j];
            s0[j] = w[0];
            s1[j] = w[1];
            s2[j] = w[2];
            s3[j] = w[3];
            __builtin_memcpy (output + 4 * (i + j), &y, sizeof (y));
        }

        i += run;
        for (int k = 0; k < 4; ++k)
        {
            pos[k] += run;
            if (pos[k] >= length[k])
                pos[k] = 0;
        }
    }

    for (int k = 0; k < 4; ++k)
    {
        c[k].filterState = state[k];
        c[k].position = pos[k];
        if (n > 0)
            c[k].lastOutput = output[4 * (n - 1) + k];
    }
}
