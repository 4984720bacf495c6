#include "engine/chain/ParameterRoad.h"
#include "engine/chain/OrganSignalChain.h"

#include <cmath>

ParameterRoad::ParameterRoad() noexcept
{
    for (auto& value : values)
        value.store (0.0f, std::memory_order_relaxed);
    for (auto& word : marks)
        word.store (0, std::memory_order_relaxed);
}

void ParameterRoad::mark (int row, float value) noexcept
{
    if (row < 0 || row >= numControlRows || ! std::isfinite (value))
        return;

    values[(std::size_t) row].store (value, std::memory_order_relaxed);
    // The mark is set after the value: whoever takes the mark reads this value or a later one.
    marks[(std::size_t) (row / bitsPerWord)].fetch_or (std::uint64_t { 1 } << (row % bitsPerWord), std::memory_order_release);
}

int ParameterRoad::applyMarkedRows (OrganSignalChain& chain) noexcept
{
    int applied = 0;
    for (int w = 0; w < numWords; ++w)
    {
        auto& word = marks[(std::size_t) w];
        if (word.load (std::memory_order_relaxed) == 0)
            continue;

        auto taken = word.exchange (0, std::memory_order_acquire);
        while (taken != 0)
        {
            const int bit = __builtin_ctzll (taken);
            taken &= taken - 1;
            const int row = w * bitsPerWord + bit;
            // A row marked again meanwhile keeps its new mark and is applied once more,
            // with the same latest value, which changes nothing.
            chain.setParameter (row, values[(std::size_t) row].load (std::memory_order_relaxed));
            ++applied;
        }
    }
    return applied;
}
