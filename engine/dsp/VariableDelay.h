#pragma once

#include <cstddef>
#include <vector>

/** A ring whose delay can be set anywhere in 1 .. capacity samples without
    reallocating; step() writes one sample and returns the one written `length`
    steps earlier.
*/
class VariableDelay
{
public:
    VariableDelay() = default;

    /** Allocates capacity + 1 zero slots; the delay starts at the full capacity. */
    void create (int n);

    /** Changes the capacity (new slots are zero), then sets the delay to it. */
    void resize (int n);

    /** Delay in samples, clamped to 1 .. capacity. Clears the last `length` slots of
        the capacity and restarts the ring at slot 0.
    */
    void setLength (int n) noexcept;

    /** As setLength (int (capacity x fraction)). */
    void setLengthFraction (float fraction) noexcept;

    float step (float x) noexcept
    {
        buffer[(std::size_t) position] = x;
        // The length may have been shortened since the last step: >= keeps the
        // position inside the ring whatever it was.
        if (++position >= length)
            position = 0;
        return buffer[(std::size_t) position];
    }

    int getLength() const noexcept { return length; }
    int getCapacity() const noexcept { return capacity; }
    int getPosition() const noexcept { return position; }

private:
    int position = 0;
    int capacity = 0;
    int length = 1;
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
};
