#pragma once

#include "engine/tonewheel/WheelTableSet.h"

#include <array>
#include <atomic>
#include <cstdint>

/** Hands complete wheel table sets from the thread that builds them to the audio thread
    without a lock and without freeing anything the audio thread may still read.

    Three sets rotate: the one the audio thread plays (live), at most one waiting for it
    (pending), and one free for the next build. A single atomic word holds the live and
    pending indices, so that the builder never picks a set the audio thread might take.

    One builder at a time: the owner serialises calls of beginBuild and publish.
*/
class WheelTableExchange
{
public:
    WheelTableExchange();

    /** Builder side: a set that is neither live nor pending, to fill. */
    WheelTableSet& beginBuild() noexcept;

    /** Builder side: offers the set filled since beginBuild to the audio thread. A set
        still waiting and not yet taken is replaced; its restart request carries over.
    */
    void publish() noexcept;

    /** Builder side, before any audio thread runs: makes the set filled since
        beginBuild the live one.
    */
    void publishInitial() noexcept;

    /** Audio side, once per sample: the newly published set when there is one (it then
        becomes live), otherwise nullptr.
    */
    const WheelTableSet* takeFresh() noexcept;

    /** Audio side: whether takeFresh would find a set; cheap enough for every sample. */
    bool hasFresh() const noexcept { return pendingOf (state.load (std::memory_order_relaxed)) != none; }

    /** Audio side: the set in play. */
    const WheelTableSet& live() const noexcept { return sets[(std::size_t) liveIndex]; }

private:
    static constexpr std::uint32_t none = 3;
    static constexpr std::uint32_t pack (std::uint32_t live, std::uint32_t pending) noexcept { return live | (pending << 2); }
    static constexpr std::uint32_t liveOf (std::uint32_t s) noexcept { return s & 3u; }
    static constexpr std::uint32_t pendingOf (std::uint32_t s) noexcept { return (s >> 2) & 3u; }

    std::array<WheelTableSet, 3> sets;
    std::atomic<std::uint32_t> state { pack (0, none) };
    std::uint32_t building = 1;  // builder side only
    std::uint32_t liveIndex = 0; // audio side only
};
