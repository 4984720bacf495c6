// Percussion, key click and vibrato scanner of the tonewheel engine, at the points of
// the render and of the note entries where they act. Until those voices are in, each
// hook leaves the signal as it is: no click, no percussion, no vibrato.

#include "engine/tonewheel/OrganEngine.h"

float OrganEngine::renderClickNoise() noexcept
{
    // No click noise yet.
    clickNoise = 0.0f;
    return 0.0f;
}

void OrganEngine::renderBursts (float) noexcept
{
    // No click bursts yet: percussionInput, upperBurst, lowerBurst and pedalSum stay 0.
}

float OrganEngine::renderPercussion() noexcept
{
    // No percussion voice yet.
    return 0.0f;
}

void OrganEngine::routeVibrato (float upperMix, float lowerMix, float& scannerInput, float& direct) noexcept
{
    // No scanner yet: everything takes the direct path.
    scannerInput = 0.0f;
    direct = upperMix + lowerMix;
}

float OrganEngine::scanVibrato (float x) noexcept
{
    // No scanner yet: the input passes unchanged.
    return x;
}

void OrganEngine::prepareClickBurst (int) noexcept
{
    // No click bursts yet.
}

void OrganEngine::restartClickBurst (int) noexcept
{
    // No click bursts yet.
}

void OrganEngine::startPedalClick() noexcept
{
    // No click bursts yet.
}

void OrganEngine::startPedalReleaseClick() noexcept
{
    // No click bursts yet.
}

void OrganEngine::applyTransientDefaults() noexcept
{
    // Percussion levels and times, vibrato depth and mix and click shape come with
    // their voices.
}

void OrganEngine::applyTransientSwitchDefaults() noexcept
{
    // Click level, percussion tabs and vibrato switches come with their voices.
}
