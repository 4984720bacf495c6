// Percussion, key click and vibrato scanner of the tonewheel engine: their setters and
// the points of the render and of the note entries where they act.

#include "engine/tonewheel/OrganEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A usable normalised control value: non-finite values are dropped (false). */
    bool toUnit (float value, float& x) noexcept
    {
        if (! std::isfinite (value))
            return false;
        x = std::clamp (value, 0.0f, 1.0f);
        return true;
    }
}

//==============================================================================
// Note-entry hooks (audio thread); the per-sample hooks are inline in OrganEngineVoices.h.

void OrganEngine::prepareClickBurst (int manual) noexcept
{
    keyClick.noteOn (manual);
}

void OrganEngine::restartClickBurst (int manual) noexcept
{
    keyClick.bounce (manual);
}

void OrganEngine::startPedalClick() noexcept
{
    keyClick.pedalNoteOn();
}

void OrganEngine::startPedalReleaseClick() noexcept
{
    keyClick.pedalNoteOff();
}

//==============================================================================
// Defaults

void OrganEngine::applyTransientDefaults() noexcept
{
    // Each knob in its centre gives the default of its setting.
    setPercussionLevel (0.5f);     // 1.0
    setPercussionDropOut (0.5f);   // 0.75
    setPercussionSoftLevel (0.5f); // 1.3
    setPercussionNormLevel (0.5f); // 2.6
    setPercussionFastDecay (0.5f); // 0.35 s
    setPercussionSlowDecay (0.5f); // 0.95 s
    setVibratoDepth (0.5f);        // 1.0, with the current type's taps
    setVibratoMix (0.5f);          // 0.65
    setKeyClickLength (0.5f);      // 1.0
    setKeyClickColor (0.5f);
    setKeyClickRelease (0.5f);     // 0.425
    setKeyClickBounce (0.5f);      // 500 samples
    setParadiseMod (false);        // with a full envelope
}

void OrganEngine::applyTransientSwitchDefaults() noexcept
{
    setKeyClick (0.5f); // 0.175
    setPercussion (true);
    setPercussionSoft (true);
    setPercussionFast (true);
    setPercussionThird (true);
    setVibratoUpper (true);
    setVibratoLower (true);
    setVibratoType (5);
}

//==============================================================================
// Percussion setters (audio thread)

void OrganEngine::setPercussion (bool on) noexcept
{
    // The upper 1' drawbar follows in updateMix: silent while on, back to its last
    // value when off. The click with held keys starts at the next sample.
    percussionVoice.setOn (on);
    requestChange (mixChanged);
}

void OrganEngine::setPercussionSoft (bool soft) noexcept { percussionVoice.setSoft (soft); }
void OrganEngine::setPercussionFast (bool fast) noexcept { percussionVoice.setFast (fast); }
void OrganEngine::setPercussionThird (bool third) noexcept { percussionVoice.setThird (third); }
void OrganEngine::setParadiseMod (bool on) noexcept { percussionVoice.setParadise (on); }

void OrganEngine::setPercussionLevel (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setLevel (x);
}

void OrganEngine::setPercussionDropOut (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setDropOut (x);
}

void OrganEngine::setPercussionSoftLevel (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setSoftLevel (x);
}

void OrganEngine::setPercussionNormLevel (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setNormLevel (x);
}

void OrganEngine::setPercussionFastDecay (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setFastDecay (x);
}

void OrganEngine::setPercussionSlowDecay (float value) noexcept
{
    if (float x; toUnit (value, x))
        percussionVoice.setSlowDecay (x);
}

//==============================================================================
// Key click setters (audio thread)

void OrganEngine::setKeyClick (float value) noexcept
{
    if (float x; toUnit (value, x))
    {
        keyClick.setLevel (x);
        requestChange (mixChanged);
    }
}

void OrganEngine::setKeyClickLength (float value) noexcept
{
    if (float x; toUnit (value, x))
        keyClick.setLength (x);
}

void OrganEngine::setKeyClickColor (float value) noexcept
{
    if (float x; toUnit (value, x))
    {
        keyClick.setColour (x);
        humNoiseCoefficient.store (keyClick.getNoiseCoefficient(), std::memory_order_relaxed);
    }
}

void OrganEngine::setKeyClickRelease (float value) noexcept
{
    if (float x; toUnit (value, x))
        keyClick.setRelease (x);
}

void OrganEngine::setKeyClickBounce (float value) noexcept
{
    if (float x; toUnit (value, x))
        keyClick.setBounce (x);
}

//==============================================================================
// Scanner setters (audio thread): the taps change at the next sample.

void OrganEngine::setVibratoType (int type) noexcept { scanner.setType (type); }

void OrganEngine::setVibratoDepth (float value) noexcept
{
    if (float x; toUnit (value, x))
        scanner.setDepth (x);
}

void OrganEngine::setVibratoMix (float value) noexcept
{
    if (float x; toUnit (value, x))
        scanner.setMix (x);
}

void OrganEngine::setVibratoUpper (bool on) noexcept { scanner.setUpper (on); }
void OrganEngine::setVibratoLower (bool on) noexcept { scanner.setLower (on); }
