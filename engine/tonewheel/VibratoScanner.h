#pragma once

#include "engine/tonewheel/TwinLowpass.h"
#include "engine/tonewheel/VibratoTapLine.h"

#include <array>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <cmath>

/** The vibrato and chorus scanner of the tonewheel engine.

    Eight fixed delay taps (a line of growing delays) are scanned back and forth by a
    6.87 Hz triangle sweep, interpolating between neighbouring taps and losing 6 % of
    level per tap towards the longest. Three depths each give a vibrato (the scanned
    signal alone) and a chorus (the scanned signal mixed with the longest tap). Two
    switches route the upper manual and the lower manual (with the pedals) into the
    scanner, each with a 10 ms crossfade.

    All of it runs on the audio thread, the settings called by the signal chain between
    spans; a new type or depth resizes the taps at the next sample, never beyond their
    capacity. */
class VibratoScanner
{
public:
    static constexpr int numTaps = VibratoTapLine::numTaps;
    static constexpr int numTypes = 6; // V1, C1, V2, C2, V3, C3
    static constexpr float sweepRate = 6.87f;

    explicit VibratoScanner (float sampleRate);

    //==============================================================================
    // Settings.

    /** 0 V1, 1 C1, 2 V2, 3 C2, 4 V3, 5 C3: even types are vibrato, odd ones chorus.
        Another value is stored but keeps the taps as they are. */
    void setType (int type);
    /** vibratoDepth = x + 0.5; the taps follow. Non-finite values are ignored. */
    void setDepth (float x);
    /** vibratoMix = (x + 0.5) * 0.65, the level of the scanned signal in chorus. */
    void setMix (float x);
    void setUpper (bool on);
    void setLower (bool on);

    int getType() const noexcept     { return vibratoType; }
    float getDepth() const noexcept  { return vibratoDepth; }
    float getMix() const noexcept    { return vibratoMix; }
    bool isUpperOn() const noexcept  { return vibratoUpper; }
    bool isLowerOn() const noexcept  { return vibratoLower; }

    //==============================================================================
    // Per sample (audio thread).

    /** Splits the upper mix and the lower mix (with pedals) into the scanner input
        and the part that bypasses it, moving the crossfade ramps by one step. */
    void route (float upper, float lower, float& scanned, float& direct) noexcept;

    /** One sample through the scanner. */
    float scan (float x) noexcept;

    //==============================================================================
    // Audio-thread state, read by tests and monitors.
    int getTapLength (int tap) const noexcept { return taps.getLength (tap); }
    int getTapCapacity() const noexcept       { return taps.getCapacity(); }
    float getPhase() const noexcept           { return phase; }
    float getUpperRamp() const noexcept       { return upperRamp; }
    float getLowerRamp() const noexcept       { return lowerRamp; }
    /** True while an input of +0 would only move the line and the sweep on. */
    bool isResting() const noexcept           { return zeroRun > taps.getCapacity(); }

private:
    void applyTaps() noexcept;
    /** One sample through the line, the sweep and the filters. */
    float step (float x) noexcept;
    /** scan() of an input of +0: a step, or none while resting. */
    float scanZero() noexcept;
    void advancePhase() noexcept
    {
        phase += phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    static void routeManual (bool on, float& ramp, float rate, float x, float& scanned, float& direct) noexcept;

    const float sampleRate;
    const float phaseIncrement;
    const float rampRate;

    int vibratoType { 5 };
    float vibratoDepth { 1.0f };
    float vibratoMix { 0.65f };
    bool vibratoUpper { true }, vibratoLower { true };
    bool tapsPending { false };

    // Audio-thread state.
    VibratoTapLine taps;
    float phase = 0.0f;
    float upperRamp = 0.0f, lowerRamp = 0.0f;
    // Inputs of +0 in a row, up to the taps' capacity; one more once resting: the taps hold
    // +0 only, and a step fed +0 left the filters as they were.
    int zeroRun = 0;
    /** 0: the scanned signal's lowpass, 1: the chorus tap's (chorus types only). */
    TwinLowpass filters;
};

//==============================================================================
// The per-sample steps, inline: the engine runs them every sample.

/** One manual's share of the scanner input, moving its crossfade ramp. */
inline void VibratoScanner::routeManual (bool on, float& ramp, float rate, float x, float& scanned, float& direct) noexcept
{
    if (on)
    {
        if (ramp < 1.0f)
        {
            ramp = std::min (1.0f, ramp + rate);
            scanned += ramp * x;
            direct += (1.0f - ramp) * x;
        }
        else
        {
            scanned += x;
        }
    }
    else if (ramp > 0.0f)
    {
        ramp = std::max (0.0f, ramp - rate);
        scanned += ramp * x;
        direct += (1.0f - ramp) * x;
    }
    else
    {
        direct += x;
    }
}

inline void VibratoScanner::route (float upper, float lower, float& scanned, float& direct) noexcept
{
    scanned = 0.0f;
    direct = 0.0f;
    routeManual (isUpperOn(), upperRamp, rampRate, upper, scanned, direct);
    routeManual (isLowerOn(), lowerRamp, rampRate, lower, scanned, direct);
}

[[gnu::always_inline]] inline float VibratoScanner::step (float x) noexcept
{
    taps.push (x);
    advancePhase();

    // A triangle 8 .. 0 .. 8 over one sweep, in units of taps: between v[i] and
    // v[i + 1] of the line v = { x, tap 0 .. tap 7, x }. Only those two taps are read.
    const float u = std::fabs (2.0f * phase - 1.0f) * 8.0f;
    const int i = std::min ((int) u, numTaps);
    const float a = i == 0 ? x : taps.read (i - 1);
    const float b = i == numTaps ? x : taps.read (i);
    const float s = (a + (b - a) * (u - (float) i)) * (1.0f - u * 0.06f);

    if ((getType() & 1) == 0)
        return filters.lowpassFirstWithoutOffset (s);

    const auto out = filters.lowpassWithoutOffset (s, taps.read (numTaps - 1));
    return out.first * getMix() + out.second;
}

[[gnu::noinline]] inline float VibratoScanner::scanZero() noexcept
{
    constexpr float x = 0.0f;
    const int capacity = taps.getCapacity();

    if (zeroRun > capacity)   // resting
    {
        taps.push (x);
        advancePhase();
        return (getType() & 1) == 0 ? filters.getState2 (0)
                                    : filters.getState2 (0) * getMix() + filters.getState2 (1);
    }

    zeroRun = std::min (zeroRun + 1, capacity);
    if (zeroRun < capacity || ! taps.readsHistoryOnly())
        return step (x);

    const TwinLowpass before = filters;
    const float out = step (x);
    if (filters.hasStatesOf (before))
        zeroRun = capacity + 1;
    return out;
}

[[gnu::always_inline]] inline float VibratoScanner::scan (float x) noexcept
{
    if (std::exchange (tapsPending, false))
        applyTaps();

    // With no key routed here (the organ at rest) the input is +0 sample after sample.
    // Once the taps hold nothing else, the filters are fed +0 whatever the sweep; a step
    // that leaves them as they were (settled to +0, or to where flushing the denormals
    // stops their decay) leaves them so for good, and gives the same output each time.
    // Only the line and the sweep move on then.
    if (std::bit_cast<std::uint32_t> (x) != 0u) [[likely]]
    {
        zeroRun = 0;
        return step (x);
    }

    return scanZero();
}
