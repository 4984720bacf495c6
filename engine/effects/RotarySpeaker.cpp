/*
 * Builds and runs the rotary cabinet sample by sample. The setters only store values or raise
 * change flags. process checks them at each sample, and applyPendingChanges hands them to the two
 * rotors, the horn EQ lane and the motor-noise player. Each sample then steps the horn rotor and
 * derives two microphone views from its phase. It splits the input through the crossovers, reads
 * the horn delay line at moving taps and runs the drum through its modulated delay. It sums the
 * cabinet resonances, diffusers and noises into a widened stereo pair, and the filtered tube
 * feedback is added to the next sample's input.
 */
#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/MotorNoiseTables.h"
#include "engine/effects/RotaryHornMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    constexpr float twoPi = 6.2831855f;
}

using namespace rotary_math;

//==============================================================================
void RotarySpeaker::Filter::setup (float factor, float resonance, float rateRatio) noexcept
{
    // The factor is rescaled by rateRatio and kept strictly inside 0..1: factor 0.2 at 88.2 kHz
    // gives 0.1.
    lowpass.setup (std::clamp (factor * rateRatio, 0.0001f, 0.9999f), resonance);
}

//==============================================================================
RotarySpeaker::RotarySpeaker (float rate)
    : sampleRate (rate),
      hornLineLength (std::max (1, static_cast<int> (0.0035f * rate))),
      hornLine (static_cast<size_t> (hornLineLength) + 1, 0.0f),
      hornWritePosition (hornLineLength - 1),
      reflectionTap (static_cast<int> (0.63f * static_cast<float> (hornLineLength))),
      rateRatio (44100.0f / rate),
      inverseSpeedSpan (1.0f / (6.9f - 0.77f)),
      horn (rate),
      drum (rate)
{
    // Same mapping as setMicAngle at control 0.5: a1 = 0.5 x 0.5^1.7 ≈ 0.154, so angle2 ≈ 0.923.
    const float a1 = 0.5f * std::pow (0.5f, 1.7f);
    angle1 = a1;
    angle2 = 1.0f - a1 / 2.0f;

    // A 2.9 ms drum delay with at least one slot, for example 139 slots at 48 kHz.
    drumDelay.resize (std::max (1, static_cast<int> (0.0029f * rate)));

    // Goes through Filter::setup, so the lanes get the same rate-scaled, clamped coefficients as
    // the scalar filters.
    auto voiced = [this] (float factor, float resonance)
    {
        Filter f;
        f.setup (factor, resonance, rateRatio);
        return f.lowpass;
    };

    drumDopplerLowpass.setup (0.1f, 0.4f, rateRatio);
    eqAndDrum.setLane (0, voiced (0.2f, 0.0f));
    eqAndDrum.setLane (1, voiced (0.03f, 0.6f));
    // Matches the default hornEqFactor, so the first applyPendingChanges does not rebuild lane 0.
    appliedHornEqFactor = 0.2f;
    const float cabinetVoicing[4][2] = { { 0.37f, 0.88f }, { 0.038f, 0.95f }, { 0.025f, 0.95f }, { 0.014f, 0.65f } };
    for (int k = 0; k < 4; ++k)
        cabinetLowpass.setLane (k, voiced (cabinetVoicing[k][0], cabinetVoicing[k][1]));
    tubeAndAmbience.setLane (0, voiced (0.065f, 0.25f));
    tubeAndAmbience.setLane (1, voiced (0.235f, 0.05f));
    windLowpass.setup (0.02f, 0.65f, rateRatio);

    // Coefficients 2 sin(2π f / rate) for 350 Hz in the horn lane and 300 Hz in the drum lane;
    // lanes 2 and 3 have coefficient 0, so their states never move.
    crossovers.coefficient = float_lanes::Lanes { 2.0f * std::sin (twoPi * 350.0f / rate), 2.0f * std::sin (twoPi * 300.0f / rate), 0.0f, 0.0f };

    // The diffuser lengths are fixed slot counts, not scaled by the sample rate.
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].buffer.assign ((size_t) diffuserLengths[i], 0.0f);

    // Heads for the slow speeds from standstill, with the slow motor noise queued.
    setSpeed (1);
    // Leaves speedMode at 1 before the first sample, so requestedSpeedMode equals it and process
    // skips the pending check.
    applyPendingChanges();
}

int RotarySpeaker::speedModeFromControl (float x) noexcept
{
    // 0.25 and 0.75 themselves map to stop.
    if (x < 0.25f) return 1;
    if (x > 0.75f) return 2;
    return 0;
}

//==============================================================================
void RotarySpeaker::setSpeed (int mode)
{
    // Other values are ignored; the request takes effect in applyPendingChanges.
    if (mode >= 0 && mode <= 2)
        requestedSpeedMode = mode;
}

// The new speed reaches the rotors only through applyRotorTargets; the ramp steps are recomputed
// only on a ramp or mode change.
void RotarySpeaker::setHornSlowSpeed (float hz) { hornSlow = hz; speedsChanged = true; }
void RotarySpeaker::setHornFastSpeed (float hz) { hornFast = hz; speedsChanged = true; }
void RotarySpeaker::setDrumSlowSpeed (float hz) { drumSlow = hz; speedsChanged = true; }
void RotarySpeaker::setDrumFastSpeed (float hz) { drumFast = hz; speedsChanged = true; }

void RotarySpeaker::setHornRampUp (float s)   { hornRampUp = s;   rampsChanged = true; }
void RotarySpeaker::setHornRampDown (float s) { hornRampDown = s; rampsChanged = true; }
void RotarySpeaker::setDrumRampUp (float s)   { drumRampUp = s;   rampsChanged = true; }
void RotarySpeaker::setDrumRampDown (float s) { drumRampDown = s; rampsChanged = true; }

void RotarySpeaker::setBalance (float x)
{
    // Each gain caps at 0.5: at x = 0.5 both are 0.4, and from x = 0.625 up the horn stays at 0.5.
    hornGain = std::min (0.5f, 0.8f * x);
    drumGain = std::min (0.5f, 0.8f * (1.0f - x));
}

void RotarySpeaker::setMicAngle (float x)
{
    const float a1 = 0.5f * std::pow (std::max (0.0f, x), 1.7f);
    angle1 = a1;
    angle2 = 1.0f - a1 / 2.0f;
}

void RotarySpeaker::setMicDistance (float x)
{
    // At x = 0 the four distances are 1.5, 0.8, 1.7 and 0.7; at x = 1 they are 2.0, 1.2, 0.5 and
    // 0.3.
    distance1 = 0.5f * x + 1.5f;
    distance2 = 0.4f * x + 0.8f;
    distance3 = 1.7f - 1.2f * x;
    distance4 = 0.7f - 0.4f * x;
}

void RotarySpeaker::setHornEq (float x)
{
    // Ranges from 0.14 at x = 0 to 0.26 at x = 1, and only takes effect through
    // applyPendingChanges.
    hornEqFactor = 0.2f * (0.6f * x + 0.7f);
}

void RotarySpeaker::setStopPosition (float x)
{
    // Keeps the stop position in 0.01..0.99 for x in 0..1.
    requestedStopPosition = 0.98f * x + 0.01f;
    stopPositionChanged = true;
}

void RotarySpeaker::setAmbience (float v)           { ambience = v; }
void RotarySpeaker::setCabinet (float v)            { cabinet = v; }
void RotarySpeaker::setMiddleReflections (float v)  { middleReflections = v; }
void RotarySpeaker::setDoppler (float v)            { doppler = v; }
void RotarySpeaker::setDryLeak (float v)            { dryLeak = v; }
void RotarySpeaker::setBassPort (float v)           { bassPort = v; }
void RotarySpeaker::setTubeFeedback (float v)       { tubeFeedback = v; }
void RotarySpeaker::setMotorNoiseLevel (float v)    { motorNoiseLevel = v; }
void RotarySpeaker::setWindNoiseLevel (float v)     { windNoiseLevel = v; }
void RotarySpeaker::setMemphis (bool on)            { memphis = on; }
void RotarySpeaker::setFrontStop (bool on)          { requestedFrontStop = on; }

//==============================================================================
void RotarySpeaker::updateRampSteps() noexcept
{
    // Steps per sample are sized so that crossing the span takes the ramp time: 6.13 Hz over 1 s
    // at 48 kHz gives about 0.000128 Hz per sample. The +1 keeps a zero ramp time finite.
    const float hornSpan = hornFast - hornSlow;
    const float drumSpan = drumFast - drumSlow;

    horn.setSteps (hornSpan / (sampleRate * hornRampUp + 1.0f),
                   hornSpan / (sampleRate * hornRampDown + 1.0f));
    drum.setSteps (drumSpan / (sampleRate * drumRampUp + 1.0f),
                   drumSpan / (sampleRate * drumRampDown + 1.0f));
}

void RotarySpeaker::applyRotorTargets() noexcept
{
    // In stop mode the targets stay as applySpeedMode set them.
    if (speedMode == 1)
    {
        horn.setTarget (hornSlow);
        drum.setTarget (drumSlow);
    }
    else if (speedMode == 2)
    {
        horn.setTarget (hornFast);
        drum.setTarget (drumFast);
    }
}

void RotarySpeaker::applySpeedMode (int mode) noexcept
{
    speedMode = mode;
    // The rotors need the mode because their stop check acts only in mode 0.
    horn.setMode (mode);
    drum.setMode (mode);

    const float hSlow = hornSlow, hFast = hornFast;
    const float dSlow = drumSlow, dFast = drumFast;

    // When the speeds are equal, the last distinct span is kept, so the wind scaling never divides
    // by zero.
    if (hFast != hSlow)
        inverseSpeedSpan = 1.0f / (hFast - hSlow);

    if (mode == 1 || mode == 2)
    {
        updateRampSteps();
        applyRotorTargets();

        // Restarts the matching motor-noise table from its start, stepping at the table's rate
        // converted to this sample rate.
        motorNoise.table = mode == 1 ? motorNoiseSlowTable : motorNoiseFastTable;
        // The last slot is excluded so that next() can always read table[i + 1].
        motorNoise.endPosition = static_cast<float> ((mode == 1 ? motorNoiseSlowLength : motorNoiseFastLength) - 1);
        motorNoise.position = 0.0f;
        motorNoise.step = static_cast<float> (motorNoiseTableRate) / sampleRate;
        return;
    }

    // Stop. With front stop the rotors first go to their slow speeds, then each halts at
    // its stop position; without it they simply run down.
    if (frontStop)
    {
        horn.setTarget (hSlow);
        drum.setTarget (dSlow);
        // Once a rotor slows to this threshold with its phase in the window just below the stop
        // position, its step sets the target to 0.
        horn.setStopThreshold (hSlow);
        drum.setStopThreshold (dSlow);
    }
    else
    {
        horn.setTarget (0.0f);
        drum.setTarget (0.0f);
    }

    // The down steps are 2.3 times (horn) and 3 times (drum) smaller than in normal running.
    horn.setSteps ((hFast - hSlow) / (sampleRate * hornRampUp + 1.0f),
                   (hFast - hSlow) / (sampleRate * 2.3f * hornRampDown + 1.0f));
    drum.setSteps ((dFast - dSlow) / (sampleRate * drumRampUp + 1.0f),
                   (dFast - dSlow) / (sampleRate * 3.0f * drumRampDown + 1.0f));
}

void RotarySpeaker::applyPendingChanges() noexcept
{
    // Front stop goes first, so a stop mode applied below already sees the new setting.
    const bool wantedFrontStop = requestedFrontStop;
    if (wantedFrontStop != frontStop)
    {
        frontStop = wantedFrontStop;
        horn.setFrontStop (frontStop);
        drum.setFrontStop (frontStop);
    }

    const int wantedMode = requestedSpeedMode;
    // A negative request means none was made.
    if (wantedMode != speedMode && wantedMode >= 0)
        applySpeedMode (wantedMode);

    // Each flag is read and cleared in one step. Ramps recomputed here replace the stop steps that
    // applySpeedMode has just set.
    if (std::exchange (rampsChanged, false))
        updateRampSteps();

    if (std::exchange (speedsChanged, false))
        applyRotorTargets();

    if (std::exchange (stopPositionChanged, false))
    {
        const float p = requestedStopPosition;

        for (auto* rotor : { &horn, &drum })
        {
            rotor->setStopPosition (p);

            // Only rotors in stop mode jump there at once; setPhase also republishes the phase for
            // the display.
            if (rotor->getMode() == 0)
                rotor->setPhase (p);
        }
    }

    const float eq = hornEqFactor;
    if (eq != appliedHornEqFactor)
    {
        // The lane's coefficients are replaced while its filter state is kept.
        Filter voiced;
        voiced.setup (eq, 0.0f, rateRatio);
        eqAndDrum.setLane (0, voiced.lowpass);
        appliedHornEqFactor = eq;
    }
}

void RotarySpeaker::process (float& left, float& right) noexcept
{
    // The plain per-sample path: settings read where they are used, sample by sample.
    // processBlock computes the same values by the same expressions, in passes. The
    // changes left by the setters are looked at here and applied only when there are any.
    if (requestedFrontStop != frontStop || (requestedSpeedMode != speedMode && requestedSpeedMode >= 0)
        || rampsChanged || speedsChanged || stopPositionChanged || hornEqFactor != appliedHornEqFactor)
        applyPendingChanges();

    // The mono input plus the previous sample's filtered tube feedback.
    const float a = (left + right) * 0.5f + feedbackSample;

    // Horn rotor and the two microphones.
    horn.step();
    const float p = horn.getMotion().phase;
    // h is 1 at phase 0 and 1 and 0 at 0.5. u and d are the same triangle offset by the two
    // microphone angles, u lifted by 0.15: at p = 0.3 and angle1 0.154, u ≈ 0.858.
    const float h = std::abs (2.0f * p - 1.0f);
    const float u = std::abs (2.0f * wrapped (p - angle1) - 1.0f) + 0.15f;
    const float d = std::abs (2.0f * wrapped (p - angle2) - 1.0f);

    // The crossovers of the horn (lane 0) and the drum (lane 1), then the horn EQ on the
    // horn's treble part and the drum's low-pass on its bass part.
    const float_lanes::Lanes above = crossovers.high (float_lanes::Lanes { a * hornGain, a, 0.0f, 0.0f });
    // The drum's bass part is the input minus what lies above the drum crossover, scaled by the
    // drum gain.
    const float g = (a - above[1]) * drumGain;
    const float_lanes::Lanes voiced = eqAndDrum.lowpass (float_lanes::Lanes { above[0], g, 0.0f, 0.0f });
    const float hh = voiced[0];

    // The slot written in the last sample; the taps measure their delay back from it.
    int newest = hornWritePosition - 1;
    if (newest < 0) newest += hornLineLength;
    const float newestF = static_cast<float> (newest);
    auto hornTap = [&] (float fraction)
    {
        return readTap (hornLine.data(), tapPoint (hornLineLength, static_cast<float> (hornLineLength),
                                                   static_cast<float> (hornLineLength - 1), newestF, fraction));
    };

    // A fixed tap 63% of the line behind the newest sample, wrapped into range.
    int reflectionIndex = hornWritePosition - 1 - reflectionTap;
    while (reflectionIndex < 0) reflectionIndex += hornLineLength;

    const float v = 0.55f * hornLine[(size_t) reflectionIndex] + hh;
    // Two taps move opposite ways with d and are weighted by d squared plus the middle
    // reflections.
    const float w1 = (hornTap (0.26f * d + 0.12f) + v + hornTap (0.99f - 0.42f * d))
                       * (d * d + middleReflections);

    const double dist1 = distance1;
    const double dist3 = distance3;
    const float dop = doppler;

    // Left horn: the tap at doppler x h, swept by h^5 x distance3 + distance1, plus the
    // reflections, computed in double by the shared helpers.
    const float hl = static_cast<float> ((fifthPower (h) * dist3 + dist1) * (double) (hornTap (dop * h) + v) + (double) w1);

    const float z = 1.0f - 0.045f * d;
    // A first-order allpass on the reflections with coefficient z = 1 - 0.045 d gives the right
    // side a different phase from the left.
    const float y = reflectionState - z * w1;
    reflectionState = y * z + w1;

    const float hr = static_cast<float> ((fifthPower (u) * dist3 + dist1) * (double) (hornTap (dop * u) + v) + (double) y);

    // The line stores v, which already holds the reflection, so the reflections recirculate.
    hornLine[(size_t) hornWritePosition] = v;
    hornLine[(size_t) hornLineLength] = hornLine[0]; // the block path reads slot 0 again one past the end
    if (++hornWritePosition >= hornLineLength)
        hornWritePosition = 0;

    // Drum rotor: its bass part, modulated by the turning drum unless Memphis is on.
    drum.step();
    const float q = drum.getMotion().phase;
    // With Memphis the drum delay stays unmodulated; otherwise m swings ±0.5 x distance4 with the
    // drum phase.
    const float m = memphis
                        ? 0.0f
                        : (std::abs (2.0f * q - 1.0f) - 0.5f) * distance4;

    // The difference between the bass and its modulated delay is low-passed and added back scaled
    // by m.
    const float gd = drumDelay.step (g, m);
    const float dd = drumDopplerLowpass.process (g - gd);
    const float db = voiced[1];
    const float drumOut = (bassPort + distance2) * db + 3.0f * dd * m;

    const float sum = drumOut + hl + hr;
    // Lane 0 becomes the next sample's tube feedback and lane 1 feeds the ambience; the drum
    // enters that lane twice.
    const float_lanes::Lanes fed = tubeAndAmbience.lowpass (float_lanes::Lanes { sum * tubeFeedback, sum + drumOut, 0.0f, 0.0f });
    feedbackSample = fed[0];

    // Four resonances of the same sum are added, scaled by cabinet, plus a dry leak of the input.
    const float_lanes::Lanes resonances = cabinetLowpass.lowpass (float_lanes::Lanes { sum, sum, sum, sum });
    float cab = 0.0f;
    cab += resonances[0];
    cab += resonances[1];
    cab += resonances[2];
    cab += resonances[3];
    cab = cabinet * cab + a * dryLeak;

    // A short diffuse ambience.
    float t = fed[1];
    for (auto& diffuser : diffusers)
    {
        // Four Schroeder allpasses with gain 0.5 run in series, each stepping its own position.
        float& slot = diffuser.buffer[(size_t) diffuser.position];
        const float out = slot - 0.5f * t;
        slot = t + 0.5f * out;

        if (++diffuser.position >= (int) diffuser.buffer.size())
            diffuser.position = 0;

        t = out;
    }
    const float amb = t * ambience;

    // Silent once the table has played to its end, until a mode change restarts it.
    cab += motorNoise.next() * motorNoiseLevel;

    // Wind noise of the horn's mouth, growing with the speed above slow.
    float nl = 0.0f, nr = 0.0f;
    const float windLevel = windNoiseLevel;

    if (windLevel > 0.0f)
    {
        // The state is squared, reduced to its fraction in 0..1 and mapped to -1..1, then 19 is
        // added before the next square.
        windNoise = windNoise * windNoise;
        windNoise -= static_cast<double> (static_cast<long long> (windNoise));
        const float n = static_cast<float> (2.0 * (windNoise - 0.5));
        windNoise += 19.0;

        // The horn speed normalised above slow, 0 at slow and 1 at fast; squared, the wind rises
        // steeply.
        const float sp = (horn.getSpeed() - hornSlow) * inverseSpeedSpan;
        const float nw = windLowpass.process (n) * sp * sp * windLevel * (d + 0.5f);
        // The wind is split by h: left gets h of it, right the rest.
        nl = nw * h;
        nr = nw - nl;
    }

    const float l = cab + drumOut + hl + amb + nl;
    const float r = cab + drumOut + hr + amb + nr;

    // Left = 1.75 l - 0.25 r and right = 1.75 r - 0.25 l, which widens the pair.
    left = (l - r) + 0.75f * (l + r);
    right = 0.75f * (l + r) - (l - r);
}

