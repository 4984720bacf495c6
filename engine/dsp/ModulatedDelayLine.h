#pragma once

#include <cstddef>
#include <vector>

/** A ring read at a modulated fractional offset with linear interpolation.

    The ring occupies slots 1 .. size; the write index cycles through them, so that
    after the first pass slot 0 is never read. A modulation m in -0.5 .. 0.5 reads the
    sample written size - 1 - (m + 0.5) x size steps before the current one (the newer
    neighbour taking the fraction): -0.5 reads the oldest sample, values just below 0.5
    the newest.
*/
class ModulatedDelayLine
{
public:
    ModulatedDelayLine() = default;

    /** size = n, buffer of n + 1 slots (new slots zero), write index n, then one
        step (0, 0) primes the ring.
    */
    void resize (int n);

    /** As resize (n) with the write index starting at startIndex (the legacy engine's
        lines start at 0).
    */
    void resize (int n, int startIndex);

    float step (float x, float m) noexcept
    {
        return stepRing (buffer.data(), size, writeIndex, readIndex, nextIndex, readOffset, x, m);
    }

    /** The ring's state as plain values, for a caller that runs it over a block in
        locals (stepRing on them, then setCursor); the buffer stays the line's own. */
    struct Cursor
    {
        float* buffer;
        int size, writeIndex, readIndex, nextIndex;
        float readOffset;

        float step (float x, float m) noexcept { return stepRing (buffer, size, writeIndex, readIndex, nextIndex, readOffset, x, m); }

        /** step() with its read offset's whole part and fraction worked out beforehand
            (readOffset is left to the caller). */
        float stepAt (float x, int whole, float fraction) noexcept { return stepRingAt (buffer, size, writeIndex, readIndex, nextIndex, x, whole, fraction); }
    };

    Cursor getCursor() noexcept { return { buffer.data(), size, writeIndex, readIndex, nextIndex, readOffset }; }
    void setCursor (const Cursor& c) noexcept { writeIndex = c.writeIndex; readIndex = c.readIndex; nextIndex = c.nextIndex; readOffset = c.readOffset; }

    /** One step of a ring of `size` slots at `ring` (slots 1 .. size). */
    static float stepRing (float* ring, int size, int& writeIndex, int& readIndex, int& nextIndex,
                           float& readOffset, float x, float m) noexcept
    {
        // Out-of-range (or non-finite) modulation would read outside the ring.
        if (! (m >= -0.5f))
            m = -0.5f;
        else if (m > 0.5f)
            m = 0.5f;

        readOffset = (m + 0.5f) * (float) size;
        const int whole = (int) readOffset;
        return stepRingAt (ring, size, writeIndex, readIndex, nextIndex, x, whole, readOffset - (float) whole);
    }

    /** stepRing's ring and read with the read offset's whole part and fraction given:
        a caller that works out the offsets of many samples together (the expression of
        stepRing, in lanes) and then runs the ring over them. */
    static float stepRingAt (float* ring, int size, int& writeIndex, int& readIndex, int& nextIndex,
                             float x, int whole, float fraction) noexcept
    {
        ring[(std::size_t) writeIndex] = x;
        if (++writeIndex > size)
            writeIndex -= size;

        readIndex = writeIndex + whole;
        if (readIndex > size)
            readIndex -= size;

        nextIndex = readIndex + 1;
        if (nextIndex > size)
            nextIndex -= size;

        const float a = ring[(std::size_t) readIndex];
        return a + (ring[(std::size_t) nextIndex] - a) * fraction;
    }

    int getSize() const noexcept { return size; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getReadIndex() const noexcept { return readIndex; }
    int getNextIndex() const noexcept { return nextIndex; }
    float getReadOffset() const noexcept { return readOffset; }

private:
    int size = 1;
    std::vector<float> buffer = std::vector<float> (2, 0.0f);
    int writeIndex = 1;
    float readOffset = 0.0f;
    int readIndex = 1;
    int nextIndex = 1;
};
