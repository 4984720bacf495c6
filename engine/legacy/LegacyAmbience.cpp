/*
 * Sizes and runs the legacy room: eight parallel damped combs at feedback 0.7 share one input, and
 * their sum is low-passed and scaled by the send for the left output. A ninth comb with zero
 * feedback delays that left output into the right.
 */
#include "engine/legacy/LegacyAmbience.h"

#include <algorithm>

namespace
{
    const float combMultipliers[LegacyAmbience::numCombs] = {
        1.116f, 1.188f, 1.277f, 1.356f, 1.422f, 1.491f, 1.557f, 1.617f,
    };
}

void LegacyAmbience::setup (float sampleRate)
{
    for (int i = 0; i < numCombs; ++i)
    {
        // At 48000 Hz the base is 408 samples, so the first comb gets 408 × 1.116 ≈ 455.
        combs[i].create (std::max (1, (int) (sampleRate * 0.0085f * combMultipliers[i])));
        combs[i].setFeedback (0.7f);
        combs[i].setDamp (0.4f);
    }

    delay.create (std::max (1, (int) (sampleRate * 0.0085f * 1.563f)));
    delay.setFeedback (0.0f);
    delay.setDamp (0.5f);

    filter.setup (0.32f, 0.05f);
}

void LegacyAmbience::clear() noexcept
{
    for (auto& comb : combs)
        comb.clear();
    delay.clear();
}

void LegacyAmbience::process (float a, float send, float& ambienceLeft, float& ambienceRight) noexcept
{
    float c = 0.0f;
    for (auto& comb : combs)
        c += comb.step (a);

    ambienceLeft = filter.lowpass (c) * send;
    ambienceRight = delay.step (ambienceLeft);
}
