/*
 * Keeps one shared history for the eight taps and rewrites their rings only when the lengths
 * change. setLengths() first replays the history into the rings through updateRings(), then clamps
 * the new lengths, clears each ring's tail and restarts the count that read() compares against.
 */
#include "engine/tonewheel/VibratoTapLine.h"

#include <algorithm>

void VibratoTapLine::create (int n)
{
    capacity = std::max (0, n);
    slotsPerRing = capacity + 1;
    lengthsLessOne.fill (std::max (1, capacity) - 1);
    longestLength = std::max (1, capacity);
    rings.assign ((std::size_t) (numTaps * slotsPerRing), 0.0f);

    // Smallest power of two above the capacity: 144 and 128 both give 256, and 0 gives 1.
    int size = 1;
    while (size <= capacity)
        size *= 2;
    history.assign ((std::size_t) size, 0.0f);
    historyMask = size - 1;
    writeIndex = 0;
    longestLength = *std::max_element (lengthsLessOne.begin(), lengthsLessOne.end()) + 1;
    samplesSinceRestart = 0;
}

void VibratoTapLine::updateRings() noexcept
{
    const auto n = samplesSinceRestart;

    for (int t = 0; t < numTaps; ++t)
    {
        // Step k since the restart wrote slot k mod L: slot j holds the latest such
        // step, (n - 1 - j) mod L samples before the last one. Slots no step reached
        // keep what they held.
        const int length = getLength (t);
        float* ring = rings.data() + (std::size_t) (t * slotsPerRing);
        const auto written = (int) std::min<std::int64_t> (n, length);

        if (written == 0)
            continue;

        // For length 4 after 6 pushes, steps 0..5 wrote slots 0, 1, 2, 3, 0, 1. Slot 0 therefore
        // holds step 4, at age (6 - 1) % 4 = 1, and the ages for slots 1..3 run 0, 3, 2.
        auto age = (int) ((n - 1) % length);
        for (int j = 0; j < written; ++j)
        {
            ring[j] = history[(std::size_t) ((writeIndex - age) & historyMask)];
            age = age == 0 ? length - 1 : age - 1;
        }
    }
}

void VibratoTapLine::setLengths (const std::array<int, numTaps>& newLengths) noexcept
{
    // This must come before the lengths change, because the replay needs the old lengths and the
    // count since the last restart.
    updateRings();

    const int longest = std::max (1, capacity);
    for (int t = 0; t < numTaps; ++t)
    {
        const int length = std::min (std::max (1, newLengths[(std::size_t) t]), longest);
        lengthsLessOne[(std::size_t) t] = length - 1;

        float* ring = rings.data() + (std::size_t) (t * slotsPerRing);
        // With capacity 144 and length 52, this clears slots 92..143, and the extra last slot is
        // left as it was.
        std::fill (ring + std::max (0, capacity - length), ring + capacity, 0.0f);
    }

    longestLength = *std::max_element (lengthsLessOne.begin(), lengthsLessOne.end()) + 1;
    samplesSinceRestart = 0;
}
