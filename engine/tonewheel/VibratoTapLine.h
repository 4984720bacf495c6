#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** The eight delay taps of the vibrato scanner on one line of history.

    Each tap behaves exactly as its own VariableDelay ring fed the same input: step()
    of a ring of length L writes the sample and returns the one written L - 1 steps
    earlier, and right after a length change it first plays the slots its ring still
    held (set lengths restart every ring at slot 0 and clear only the tail of the
    capacity, so the slots it reads first can hold older samples).

    Stepping eight rings costs eight writes and eight ring positions per sample, while
    the scanner reads at most three taps. Here a sample is written once into a shared
    history; a tap reads the history L - 1 samples back once its ring made a full
    pass, and before that the slot its ring would read, which nothing has overwritten
    since the restart. The rings themselves are brought up to date only when the
    lengths change, from the history (which holds more than the longest ring), so the
    slots kept across a change are what they would have been. */
class VibratoTapLine
{
public:
    static constexpr int numTaps = 8;

    /** Rings of `capacity` samples (capacity + 1 slots each, all zero), every length at
        the full capacity. Allocates; not on the audio thread. */
    void create (int capacity);

    /** Sets every tap's length (clamped to 1 .. capacity) as VariableDelay::setLength
        would, one after another: the tail of each ring's capacity is cleared and every
        ring restarts at slot 0. Allocation-free. */
    void setLengths (const std::array<int, numTaps>& lengths) noexcept;

    /** Writes one input sample (the step of all rings). */
    void push (float x) noexcept
    {
        writeIndex = (writeIndex + 1) & historyMask;
        history[(std::size_t) writeIndex] = x;
        ++samplesSinceRestart;
    }

    /** What tap t's ring returned for the last sample pushed. */
    float read (int t) const noexcept
    {
        // Once every ring made its first pass (nearly always), each reads the history.
        if (samplesSinceRestart >= longestLength)
            return history[(std::size_t) ((writeIndex - lengthsLessOne[(std::size_t) t]) & historyMask)];

        return readDuringFirstPass (t);
    }

    /** True once every ring made its first pass: each tap then reads the history. */
    bool readsHistoryOnly() const noexcept { return samplesSinceRestart >= longestLength; }

    int getLength (int t) const noexcept { return lengthsLessOne[(std::size_t) t] + 1; }
    int getCapacity() const noexcept     { return capacity; }

private:
    float readDuringFirstPass (int t) const noexcept
    {
        const int length = lengthsLessOne[(std::size_t) t] + 1;
        if (samplesSinceRestart >= length)
            return history[(std::size_t) ((writeIndex - (length - 1)) & historyMask)];

        // Before its first full pass a ring reads slot n (n samples pushed since the
        // restart), which the restart left as it was.
        return rings[(std::size_t) (t * slotsPerRing) + (std::size_t) samplesSinceRestart];
    }

    /** Writes into each ring the samples its steps since the restart put there. */
    void updateRings() noexcept;

    int capacity = 0;
    int slotsPerRing = 1;
    std::array<int, numTaps> lengthsLessOne {}; // how far back each ring reads
    int longestLength = 1;
    std::vector<float> rings;            // numTaps rings of slotsPerRing slots
    std::vector<float> history;          // a power of two > capacity
    int historyMask = 0;
    int writeIndex = 0;
    std::int64_t samplesSinceRestart = 0; // never wraps
};
