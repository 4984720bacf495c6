#pragma once

// The points of the tonewheel engine's per-sample render where the key click, the
// percussion and the vibrato scanner act. Inline, and included at the end of
// OrganEngine.h, so that the render carries them out without a call each. Audio thread.

#include "engine/tonewheel/OrganEngine.h"

inline float OrganEngine::renderClickNoise() noexcept
{
    keyClick.renderNoise (chaos, wheelOut.data());
    clickNoise = keyClick.getClickNoise();
    return keyClick.getExcitation();
}

inline void OrganEngine::renderBursts (float) noexcept
{
    // Switching the percussion on while upper keys are held sounds its click.
    if (percussionVoice.beginSample() && keysHeld != 0)
        keyClick.startPercussionClick();

    // Most samples have no burst running: their burst values are all zero.
    if (! keyClick.anyBurstActive())
    {
        percussionInput = 0.0f;
        upperBurst = 0.0f;
        lowerBurst = 0.0f;
        pedalSum = 0.0f;
        return;
    }

    const auto bursts = keyClick.renderBursts (percussionVoice.isOn(), percussionVoice.getEnvelope(), bassDecayRate <= 0.0f);
    percussionInput = bursts.percussionStart;
    upperBurst = bursts.upper;
    lowerBurst = bursts.lower;
    pedalSum = bursts.pedalStart;
}

inline float OrganEngine::renderPercussion() noexcept
{
    return percussionVoice.process (percussionInput, keysHeld != 0);
}

inline void OrganEngine::routeVibrato (float upperMix, float lowerMix, float& scannerInput, float& direct) noexcept
{
    scanner.route (upperMix, lowerMix, scannerInput, direct);
}

inline float OrganEngine::scanVibrato (float x) noexcept
{
    return scanner.scan (x);
}
