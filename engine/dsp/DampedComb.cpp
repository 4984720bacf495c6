#include "engine/dsp/DampedComb.h"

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
