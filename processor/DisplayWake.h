#pragma once

#include "core/RealtimeAsyncUpdater.h"

#include <atomic>
#include <cstdint>
#include <functional>

/** Wakes the editor's display refresh when something it shows moves, after the editor let
    the refresh rest.

    The audio thread publishes, once per block, a coarse picture of what the surface's
    meters, rotors and lights show (`pictureOf`): meter levels in whole decibels above the
    floor of every meter, rotor and limiter positions in steps finer than any frame of
    their animations, and a count of the notes that lit an activity light. While the
    refresh rests, a picture other than the one it rested on wakes it on the message
    thread (a flag and a futex wake: no lock, no allocation, no wait on the audio thread).
    With no block at all (no device), nothing moves and nothing wakes. */
class DisplayWake : private RealtimeAsyncUpdater
{
public:
    DisplayWake() = default;
    ~DisplayWake() override { cancelPendingUpdate(); }

    /** What the refresh shows, in coarse steps: two blocks that show alike give the same
        picture. */
    static uint32_t pictureOf (float meterLeft, float meterRight, float horn, float drum, float limiter,
                               float remoteIn, int notes) noexcept;

    /** A meter level's step in the picture: 0 at or below -70 dB (or not a number), else
        1 + its whole decibels above -70 dB, up to 91. */
    static uint32_t meterStep (float level) noexcept;

    /** Audio thread, once per block. */
    void publish (uint32_t picture) noexcept
    {
        latest.store (picture, std::memory_order_release);
        if (resting.load (std::memory_order_acquire) && picture != restedOn.load (std::memory_order_relaxed))
            triggerAsyncUpdate();
    }

    /** The last picture published. Any thread. */
    uint32_t latestPicture() const noexcept { return latest.load (std::memory_order_acquire); }

    /** Message thread: the refresh rests on `picture`, what it showed last. False (and no
        rest) when a block has published another picture meanwhile. */
    bool rest (uint32_t picture) noexcept;

    /** Message thread: the refresh runs again (woken by the editor itself). */
    void stopResting() noexcept { resting.store (false, std::memory_order_release); }

    bool isResting() const noexcept { return resting.load (std::memory_order_acquire); }

    /** Called on the message thread when a block's picture wakes the resting refresh;
        set by the editor that `owner` names (the newest). */
    std::function<void()> onWake;
    const void* owner = nullptr;

private:
    void handleAsyncUpdate() override;

    std::atomic<uint32_t> latest { 0 }, restedOn { 0 };
    std::atomic<bool> resting { false };
};
