#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The arithmetic of the editor's display refresh, apart from any widget so that it can
    be checked with a clock of the test's own. */
namespace DisplayRefreshRules
{
    /** About 30 refreshes a second, whatever the screen's rate. */
    constexpr double refreshPeriodMs = 1000.0 / 30.0 - 1.0;

    /** Refreshes in a row (a second's worth) that showed nothing new before the refresh
        rests. */
    constexpr int stillRefreshesBeforeRest = 30;

    /** The remote-input meter falls to 1 % in 30 refreshes. */
    const float meterDecay = (float) std::exp (std::log (0.01) / 30.0);

    /** True (and lastRefreshMs moved to now) when a refresh is due at now. */
    bool isDue (double nowMs, double& lastRefreshMs);

    /** One refresh of an activity light: a counter above 0 counts down and the light
        shows 1 while it stays above 0, else 0. Returns -1 (leave the light) for a counter
        at rest. */
    float stepActivityLight (std::atomic<int>& counter);

    /** The remote-input meter: an instant rise, a fall towards the new level by the decay. */
    float followLevel (float shown, float level);

    /** The audio player's picture: it moves while a file plays, while its meters fall,
        and when the position changes; after that it still fades for a while (each frame
        draws the one before at 95 % opacity). Once all is still, repainting it changes
        nothing on screen. */
    struct PlayerPicture
    {
        /** Repaints after the picture stopped moving: 0.95^120 leaves nothing visible. */
        static constexpr int fadeRepaints = 120;

        /** True when the next repaint would show something new. */
        bool moves (bool playing, float level, double position) noexcept;

        // A new editor starts with a still picture: its page paints it when shown.
        double lastPosition = 0.0;
        int stillRepaints = fadeRepaints;
    };

    /** The DSP label: the device's load in percent (clamped to at most 100, negative as 0),
        or 0 without a standalone device (load < 0 means none). */
    juce::String dspLoadText (double load);
}
