#pragma once

#include "core/ControlRowData.h"

#include <array>
#include <atomic>
#include <cstdint>

class OrganSignalChain;

/** The one road by which parameter changes reach the signal chain. Any thread marks a
    control row with its latest normalised value; the thread that renders applies the
    marked rows, in row order, each with the value it carries then, before it routes the
    next MIDI event or renders the next span. The chain itself is touched only by that
    thread.

    A row marked twice before it is applied is applied once, with the later value; no
    change is ever lost, and neither side locks, waits or allocates.
*/
class ParameterRoad
{
public:
    ParameterRoad() noexcept;

    /** Marks the row with its latest value; any thread. Rows outside the table and
        non-finite values are ignored. */
    void mark (int row, float value) noexcept;

    /** The latest value marked for the row, applied or still waiting (0 before its first
        mark); any thread. This is what the chain holds for the row once the marks waiting
        now are applied, also while no block runs to apply them. */
    float latest (int row) const noexcept
    {
        return row >= 0 && row < numControlRows ? values[(std::size_t) row].load (std::memory_order_relaxed) : 0.0f;
    }

    /** True while at least one row waits. */
    bool anyMarked() const noexcept
    {
        for (auto& word : marks)
            if (word.load (std::memory_order_relaxed) != 0)
                return true;
        return false;
    }

    /** Applies every marked row to the chain through OrganSignalChain::setParameter and
        clears its mark; returns how many rows were applied. The rendering thread. */
    int applyMarked (OrganSignalChain& chain) noexcept
    {
        return anyMarked() ? applyMarkedRows (chain) : 0;
    }

private:
    int applyMarkedRows (OrganSignalChain& chain) noexcept;

    static constexpr int bitsPerWord = 64;
    static constexpr int numWords = (numControlRows + bitsPerWord - 1) / bitsPerWord;

    std::array<std::atomic<float>, numControlRows> values;
    std::array<std::atomic<std::uint64_t>, numWords> marks;
};
