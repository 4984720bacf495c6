/*
 * Pure helpers behind the refresh: a due test on a timestamp the caller keeps, an atomic
 * count-down for activity lights, a meter follower, a still-picture counter and the DSP label
 * text.
 */
#include "ui/editor/DisplayRefreshRules.h"

#include <cmath>

namespace DisplayRefreshRules
{
bool isDue (double nowMs, double& lastRefreshMs)
{
    // With refreshPeriodMs at about 32.33, a call 33 ms after the last refresh is due and one at
    // 30 ms is not.
    if (nowMs - lastRefreshMs < refreshPeriodMs)
        return false;

    lastRefreshMs = nowMs;
    return true;
}

float stepActivityLight (std::atomic<int>& counter)
{
    int value = counter.load();

    // The audio thread may set the counter meanwhile; a lost count-down only keeps the light
    // on for one more refresh.
    if (value <= 0)
        return -1.0f;

    // A failed exchange leaves the audio thread's value; the result still follows the value read:
    // 1 turns the light off, 3 keeps it on.
    counter.compare_exchange_strong (value, value - 1);
    return value - 1 > 0 ? 1.0f : 0.0f;
}

float followLevel (float shown, float level)
{
    const auto x = std::isfinite (level) ? std::abs (level) : 0.0f;
    // A non-finite level counts as silence; shown 1.0 falling to 0 gives about 0.858.
    return x > shown ? x : (shown - x) * meterDecay + x;
}

bool PlayerPicture::moves (bool playing, float level, double position) noexcept
{
    // The negated comparison also counts a NaN level as moving.
    if (playing || ! (level <= 1.0e-4f) || position != lastPosition)
    {
        lastPosition = position;
        stillRepaints = 0;
        return true;
    }

    if (stillRepaints >= fadeRepaints)
        return false;

    ++stillRepaints;
    return true;
}

juce::String dspLoadText (double load)
{
    // A load of 0.253 reads "DSP: 25.3%".
    const auto percent = load < 0.0 ? 0.0 : juce::jmin (1.0, load) * 100.0;
    char text[32];
    std::snprintf (text, sizeof (text), "DSP: %3.1f%%", percent);
    return text;
}
}
