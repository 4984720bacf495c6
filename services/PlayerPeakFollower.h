#pragma once

#include <cmath>

/** The audio player's meter ballistics: an instant attack and a release that falls to
    1 % of the level in 3000 ms, per sample. */
struct PlayerPeakFollower
{
    static constexpr float releaseMilliseconds = 3000.0f;

    float sampleRate = 44100.0f;
    float value = 0.0f;
    float releaseCoefficient = releaseFor (44100.0f);

    static float releaseFor (float rate) noexcept
    {
        return std::exp (std::log (0.01f) / (rate * releaseMilliseconds * 0.001f));
    }

    /** A fresh follower for this rate, resting at 0. */
    void reset (float rate) noexcept
    {
        sampleRate = rate > 0.0f ? rate : 44100.0f;
        value = 0.0f;
        releaseCoefficient = releaseFor (sampleRate);
    }

    float process (float sample) noexcept
    {
        const float a = std::abs (sample);
        value = a > value ? a : a + (value - a) * releaseCoefficient;
        return value;
    }
};
