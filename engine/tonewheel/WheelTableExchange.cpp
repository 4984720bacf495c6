#include "engine/tonewheel/WheelTableExchange.h"

WheelTableExchange::WheelTableExchange() = default;

WheelTableSet& WheelTableExchange::beginBuild() noexcept
{
    // Read once: the audio thread can only move the pending set to live, and neither
    // index can become a set that is free now, so the pick stays free until publish.
    const auto s = state.load (std::memory_order_acquire);

    for (std::uint32_t i = 0; i < 3; ++i)
        if (i != liveOf (s) && i != pendingOf (s))
        {
            building = i;
            break;
        }

    return sets[building];
}

void WheelTableExchange::publish() noexcept
{
    auto& fresh = sets[building];
    const auto ownRestart = fresh.restart;
    auto s = state.load (std::memory_order_acquire);

    for (;;)
    {
        // A pending set that the audio thread never took may have asked for a wider
        // restart (a retune followed at once by a model change): keep the wider one.
        fresh.restart = ownRestart;

        if (pendingOf (s) != none)
        {
            const auto waiting = sets[pendingOf (s)].restart;
            if (static_cast<int> (waiting) > static_cast<int> (fresh.restart))
                fresh.restart = waiting;
        }

        if (state.compare_exchange_weak (s, pack (liveOf (s), building),
                                         std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

void WheelTableExchange::publishInitial() noexcept
{
    liveIndex = building;
    state.store (pack (building, none), std::memory_order_release);
}

const WheelTableSet* WheelTableExchange::takeFresh() noexcept
{
    auto s = state.load (std::memory_order_acquire);

    while (pendingOf (s) != none)
    {
        const auto taken = pendingOf (s);

        if (state.compare_exchange_weak (s, pack (taken, none),
                                         std::memory_order_acq_rel, std::memory_order_acquire))
        {
            liveIndex = taken;
            return &sets[taken];
        }
    }

    return nullptr;
}
