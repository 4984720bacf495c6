/*
 * Sizes the delay ring and picks its length within it, keeping capacity + 1 slots; each length
 * change zeroes the ring's tail and restarts the ring at slot 0.
 */
#include "engine/dsp/VariableDelay.h"

#include <algorithm>

void VariableDelay::create (int n)
{
    capacity = std::max (0, n);
    length = std::max (1, capacity);
    position = 0;
    std::vector<float> fresh ((size_t) capacity + 1, 0.0f);
    buffer.swap (fresh);
}

void VariableDelay::resize (int n)
{
    capacity = std::max (0, n);
    buffer.resize ((size_t) capacity + 1, 0.0f);
    setLength (std::max (1, capacity));
}

void VariableDelay::setLength (int n) noexcept
{
    length = std::min (std::max (1, n), std::max (1, capacity));

    // With capacity 100 and length 40, slots 60 .. 99 are cleared; slot 100 is never touched here.
    for (int i = std::max (0, capacity - length); i < capacity; ++i)
        buffer[(size_t) i] = 0.0f;

    position = 0;
}

void VariableDelay::setLengthFraction (float fraction) noexcept
{
    // A fraction of 0.5 on capacity 100 gives length 50; a fraction of 0 still clamps to 1.
    setLength ((int) ((float) capacity * fraction));
}
