// Note entries of the tonewheel engine: key travel, sustain, pedals and voice gain.

#include "engine/tonewheel/OrganEngine.h"

#include <algorithm>

void OrganEngine::noteOn (int manual, int note) noexcept
{
    const int k = note - lowestNote;
    if (k < 0 || k >= numKeys || manual < manualUpper || manual > manualPedal)
        return;

    const auto key = (std::size_t) k;
    keyReleased[(std::size_t) manual][key] = 0;

    // A held or sustained key pressed again changes nothing else.
    if (keyActive[(std::size_t) manual][key] != 0)
        return;

    steadyWeightsStale = true;
    keyStatesChanged = true;

    if (manual == manualUpper)
    {
        keysHeld = 1;
        upper.down[key] = 1;
        movingKeys |= std::uint64_t (1) << k;
        upper.attackRate[key] = inverseSampleRate * upper.travelSpeed;
        prepareClickBurst (manualUpper);
        upper.downTime[key] = sampleClock;
    }

    // In "Split" the lower manual's lowest 25 keys play only the pedals.
    if (manual == manualLower && ! (pedalsToLowerMode == 2 && k < numPedalKeys))
    {
        lower.down[key] = 1;
        movingKeys |= std::uint64_t (1) << k;
        lower.attackRate[key] = inverseSampleRate * lower.travelSpeed;
        prepareClickBurst (manualLower);
        lower.downTime[key] = sampleClock;
    }

    if (manual == pedalManual && k < numPedalKeys)
    {
        pedalDown[key] = 1;
        soundingPedals |= std::uint32_t (1) << k;
        startPedalClick();
        if (bassDecayRate > 0.0f)
            decayKey = k;
    }

    updateVoiceGain();
    keyActive[(std::size_t) manual][key] = 1;
}

void OrganEngine::noteOff (int manual, int note, int velocity) noexcept
{
    const int k = note - lowestNote;
    if (k < 0 || k >= numKeys || manual < manualUpper || manual > manualPedal)
        return;

    const auto key = (std::size_t) k;
    keyReleased[(std::size_t) manual][key] = 1;

    if (sustain[(std::size_t) manual] != 0)
        return;

    steadyWeightsStale = true;
    keyStatesChanged = true;

    const float releaseClickAmount = keyClick.releaseClickAmplitude (velocity);

    auto releaseKey = [&] (ManualKeys& keys, int manualNumber)
    {
        keys.releaseRate[key] = ((float) randomInt() / 32768.0f * 20.0f + 50.0f) * inverseSampleRate;
        keys.releaseClick[key] = releaseClickAmount;

        // A press shorter than the bounce window clicks again as the contacts bounce.
        if (keys.down[key] != 0 && sampleClock - keys.downTime[key] < (std::int64_t) bounceWindow)
            restartClickBurst (manualNumber);

        keys.down[key] = 0;
    };

    if (manual == manualUpper)
    {
        releaseKey (upper, manualUpper);
        keysHeld = std::any_of (upper.down.begin(), upper.down.end(), [] (auto d) { return d != 0; }) ? 1 : 0;
    }

    if (manual == manualLower)
        releaseKey (lower, manualLower);

    if (manual == pedalManual && k < numPedalKeys)
    {
        if (bassDecayRate > 0.0f)
            decayKey = k;
        pedalDown[key] = 0;
        heldPedals &= ~(std::uint32_t (1) << k);
        if (keyActive[(std::size_t) manual][key] != 0)
            startPedalReleaseClick();
    }

    updateVoiceGain();
    keyActive[(std::size_t) manual][key] = 0;
}

void OrganEngine::setSustain (int manual, bool on) noexcept
{
    if (manual < manualUpper || manual > manualPedal)
        return;

    const auto m = (std::size_t) manual;
    sustain[m] = on ? 1 : 0;
    steadyWeightsStale = true;
    keyStatesChanged = true;

    if (on)
        return;

    // Keys let go while the sustain was on are released now, softly. The pedal board's
    // own sustain does the same for its keys, so that no pedal is left sounding.
    for (int k = 0; k < numKeys; ++k)
    {
        const auto key = (std::size_t) k;
        if (keyReleased[m][key] == 0)
            continue;

        const bool sounding = manual == manualUpper ? upper.down[key] != 0
                            : manual == manualLower ? (lower.down[key] != 0 || pedalDown[key] != 0)
                                                    : (k < numPedalKeys && pedalDown[key] != 0);
        if (sounding)
            noteOff (manual, lowestNote + k, 32);
    }
}

void OrganEngine::applyPedalsToLower (int mode) noexcept
{
    const bool wasCoupled = pedalsToLowerMode >= 1;
    pedalsToLowerMode = mode;
    pedalManual = mode < 1 ? manualPedal : manualLower;

    // Back to the pedal board: pedal keys held from the lower manual are let go. The
    // change reaches the audio thread at its next sample, after any notes of the same
    // block: a repeated "OFF" (every parameter push sends one) must not cut the pedal
    // notes just played on the pedal board itself.
    if (mode < 1 && wasCoupled)
        for (int k = numPedalKeys - 1; k >= 0; --k)
            releasePedalKey (k);

    // Onto the lower manual: a pedal held on the pedal board would never hear its
    // note-off again (that manual no longer plays the pedals), so it is let go now,
    // whatever the sustain.
    if (mode >= 1 && ! wasCoupled)
    {
        for (int k = numPedalKeys - 1; k >= 0; --k)
        {
            const auto key = (std::size_t) k;
            if (keyActive[manualPedal][key] == 0 && pedalDown[key] == 0)
                continue;
            if (bassDecayRate > 0.0f)
                decayKey = k;
            if (pedalDown[key] != 0)
                startPedalReleaseClick();
            pedalDown[key] = 0;
            heldPedals &= ~(std::uint32_t (1) << k);
            keyActive[manualPedal][key] = 0;
            keyReleased[manualPedal][key] = 0;
        }
        updateVoiceGain();
    }

    updateMix();
}

void OrganEngine::releasePedalKey (int k) noexcept
{
    const auto key = (std::size_t) k;
    keyReleased[manualPedal][key] = 1;

    if (sustain[manualPedal] != 0)
        return;

    if (bassDecayRate > 0.0f)
        decayKey = k;
    pedalDown[key] = 0;
    heldPedals &= ~(std::uint32_t (1) << k);
    if (keyActive[manualPedal][key] != 0)
        startPedalReleaseClick();
    updateVoiceGain();
    keyActive[manualPedal][key] = 0;
}

void OrganEngine::updateVoiceGain() noexcept
{
    int count = 0;

    for (int k = numKeys - 1; k >= 0 && count < 10; --k)
        if (upper.down[(std::size_t) k] != 0 || lower.down[(std::size_t) k] != 0)
            ++count;

    voiceCount = count;
    masterGain = 0.9f - (float) count * 0.02f;
    keyCrosstalkGain = 1.0f - (float) count * 0.07f;
    wheelCrosstalkGain = masterGain * crosstalk;
}

//==============================================================================
bool OrganEngine::isKeyActive (int manual, int key) const noexcept
{
    if (manual < manualUpper || manual > manualPedal || key < 0 || key >= numKeys)
        return false;
    return keyActive[(std::size_t) manual][(std::size_t) key] != 0;
}

float OrganEngine::getKeyPosition (int manual, int key) const noexcept
{
    if (key < 0 || key >= numKeys)
        return 0.0f;
    const auto i = (std::size_t) key;
    switch (manual)
    {
        case manualUpper: return upper.keyPosition[i];
        case manualLower: return lower.keyPosition[i];
        case manualPedal: return pedalPosition[i];
        default: return 0.0f;
    }
}

float OrganEngine::getContactLevel (int manual, int key, int drawbar) const noexcept
{
    if (key < 0 || key >= numKeys || drawbar < 0 || drawbar >= numDrawbars || (manual != manualUpper && manual != manualLower))
        return 0.0f;
    return (manual == manualUpper ? upper : lower).contactLevel[(std::size_t) key][(std::size_t) drawbar];
}

float OrganEngine::getContactThreshold (int manual, int key, int drawbar) const noexcept
{
    if (key < 0 || key >= numKeys || drawbar < 0 || drawbar >= numDrawbars || (manual != manualUpper && manual != manualLower))
        return 0.0f;
    return (manual == manualUpper ? upper : lower).contactThreshold[(std::size_t) key][(std::size_t) drawbar];
}

float OrganEngine::getContactGain (int key, int drawbar) const noexcept
{
    if (key < 0 || key >= numKeys || drawbar < 0 || drawbar >= numDrawbars)
        return 0.0f;
    return contactGain[(std::size_t) key][(std::size_t) drawbar];
}

int OrganEngine::getKeyWheel (int key, int drawbar) const noexcept
{
    if (key < 0 || key >= numKeys || drawbar < 0 || drawbar >= numDrawbars)
        return 0;
    return keyMap[(std::size_t) key][(std::size_t) drawbar];
}

float OrganEngine::getTravelSpeed (int manual) const noexcept
{
    return manual == manualLower ? lower.travelSpeed : upper.travelSpeed;
}

float OrganEngine::getManualComp (int manual) const noexcept
{
    return manual == manualLower ? lower.comp : upper.comp;
}

int OrganEngine::getWheelPosition (int wheel) const noexcept
{
    if (wheel < 1 || wheel > ToneWheelTables::numWheels)
        return -1;
    const auto slot = (std::size_t) wheel;
    int pos = wheelPosition[slot] + wheelStep;
    while (liveWheelLength[slot] > 0 && pos >= liveWheelLength[slot])
        pos -= liveWheelLength[slot];
    return pos;
}

float OrganEngine::getWheelOut (int wheel) const noexcept
{
    if (wheel < 0 || wheel >= numWheelSlots)
        return 0.0f;
    return wheelOut[(std::size_t) wheel];
}
