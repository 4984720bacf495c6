/*
 * Builds and resizes the damped comb's ring and checks when stepping it can be skipped. restsUnder
 * replays step()'s arithmetic on copies for one turn to prove the ring holds still under a few
 * held inputs, after which stepResting advances only the position; hasSameStateAs compares two
 * combs bit for bit.
 */
#include "engine/dsp/DampedComb.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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
    // Through setDamp, so damp2 stays 1 - damp (here 1).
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
    // Truncates: capacity 1000 and fraction 0.333 give 333; setLength then clamps to 1 ..
    // capacity.
    setLength ((int) ((float) capacity * fraction));
}

void DampedComb::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

bool DampedComb::ValueSet::add (float x) noexcept
{
    // Bit comparison keeps 0 and -0 apart and lets a NaN match itself.
    for (int i = 0; i < count; ++i)
        if (std::bit_cast<std::uint32_t> (values[i]) == std::bit_cast<std::uint32_t> (x))
            return true;
    if (count == capacity)
        return false;
    values[count++] = x;
    return true;
}

bool DampedComb::restsUnder (const ValueSet& inputs, ValueSet& values, bool& stateMoves) const noexcept
{
    // The arithmetic of step(), in its order, on copies of the state.
    values = {};
    stateMoves = false;
    float s = filterState;
    int p = position;

    for (int i = 0; i < length; ++i)
    {
        const float y = buffer[(std::size_t) p];
        s = s * damp + y * damp2;

        for (int k = 0; k < inputs.count; ++k)
        {
            // Each possible input must write back exactly the value read there.
            const float w = s * feedback + inputs.values[k];
            if (std::bit_cast<std::uint32_t> (w) != std::bit_cast<std::uint32_t> (y))
                return false;
        }
        // No inputs proves nothing; a ring of more than 16 distinct values also fails.
        if (inputs.count == 0 || ! values.add (y))
            return false;
        if (std::bit_cast<std::uint32_t> (s) != std::bit_cast<std::uint32_t> (filterState))
            stateMoves = true;
        if (++p >= length)
            p = 0;
    }
    // The filter state must return too, so every later turn repeats this one.
    return std::bit_cast<std::uint32_t> (s) == std::bit_cast<std::uint32_t> (filterState);
}

void DampedComb::stepResting (int n) noexcept
{
    if (n <= 0)
        return;
    // The wide sum avoids overflow; length 10, position 7 and n 25 give 32 % 10 = 2.
    position = (int) (((long long) position + n) % length);
    // The slot the last step read, one before the new position, wrapping to length - 1 at 0.
    lastOutput = buffer[(std::size_t) (position == 0 ? length - 1 : position - 1)];
}

bool DampedComb::hasSameStateAs (const DampedComb& other) const noexcept
{
    auto same = [] (float a, float b) { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };
    if (position != other.position || capacity != other.capacity || length != other.length
        || ! same (feedback, other.feedback) || ! same (filterState, other.filterState)
        || ! same (damp, other.damp) || ! same (damp2, other.damp2) || ! same (lastOutput, other.lastOutput))
        return false;
    for (std::size_t i = 0; i < buffer.size(); ++i)
        if (! same (buffer[i], other.buffer[i]))
            return false;
    return true;
}
