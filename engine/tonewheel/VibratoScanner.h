#pragma once

#include "engine/dsp/ResonantLowpass.h"
#include "engine/tonewheel/VibratoTapLine.h"

#include <array>
#include <atomic>

/** The vibrato and chorus scanner of the tonewheel engine.

    Eight fixed delay taps (a line of growing delays) are scanned back and forth by a
    6.87 Hz triangle sweep, interpolating between neighbouring taps and losing 6 % of
    level per tap towards the longest. Three depths each give a vibrato (the scanned
    signal alone) and a chorus (the scanned signal mixed with the longest tap). Two
    switches route the upper manual and the lower manual (with the pedals) into the
    scanner, each with a 10 ms crossfade.

    Settings may be changed from any thread. A change of type or depth is only posted:
    the audio thread sets the new tap lengths at the start of its next sample, so a
    tap is never resized while it is being stepped, and the taps never reallocate. */
class VibratoScanner
{
public:
    static constexpr int numTaps = VibratoTapLine::numTaps;
    static constexpr int numTypes = 6; // V1, C1, V2, C2, V3, C3
    static constexpr float sweepRate = 6.87f;

    explicit VibratoScanner (float sampleRate);

    //==============================================================================
    // Settings (any thread).

    /** 0 V1, 1 C1, 2 V2, 3 C2, 4 V3, 5 C3: even types are vibrato, odd ones chorus.
        Another value is stored but keeps the taps as they are. */
    void setType (int type);
    /** vibratoDepth = x + 0.5; the taps follow. Non-finite values are ignored. */
    void setDepth (float x);
    /** vibratoMix = (x + 0.5) * 0.65, the level of the scanned signal in chorus. */
    void setMix (float x);
    void setUpper (bool on);
    void setLower (bool on);

    int getType() const noexcept     { return vibratoType.load (std::memory_order_relaxed); }
    float getDepth() const noexcept  { return vibratoDepth.load (std::memory_order_relaxed); }
    float getMix() const noexcept    { return vibratoMix.load (std::memory_order_relaxed); }
    bool isUpperOn() const noexcept  { return vibratoUpper.load (std::memory_order_relaxed); }
    bool isLowerOn() const noexcept  { return vibratoLower.load (std::memory_order_relaxed); }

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

private:
    void applyTaps() noexcept;

    const float sampleRate;
    const float phaseIncrement;
    const float rampRate;

    std::atomic<int> vibratoType { 5 };
    std::atomic<float> vibratoDepth { 1.0f };
    std::atomic<float> vibratoMix { 0.65f };
    std::atomic<bool> vibratoUpper { true }, vibratoLower { true };
    std::atomic<bool> tapsPending { false };

    // Audio-thread state.
    VibratoTapLine taps;
    float phase = 0.0f;
    float upperRamp = 0.0f, lowerRamp = 0.0f;
    ResonantLowpass scanFilter, chorusFilter;
};
