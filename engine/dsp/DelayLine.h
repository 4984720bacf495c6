#pragma once

#include <cstddef>
#include <vector>

/** A fixed ring: each step writes one sample, advances and returns the oldest slot,
    so a sample comes back out on the `length`-th step, counting the step that wrote it.
*/
class DelayLine
{
public:
    DelayLine() = default;

    /** Releases the old buffer and allocates n zero slots; the write position restarts. */
    void setSize (int n);

    float step (float x) noexcept
    {
        buffer[(std::size_t) position] = x;
        if (++position >= length)
            position = 0;
        return buffer[(std::size_t) position];
    }

    int getLength() const noexcept { return length; }
    int getPosition() const noexcept { return position; }

private:
    int position = 0;
    int length = 0;
    std::vector<float> buffer;
};
