#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/dsp/TriangleLfo.h"

/** The legacy engine's vibrato and chorus scanner: a sweep that runs along nine taps of
    a delay line bank and back, 6.87 times a second. Types 0..5 are V1, C1, V2, C2, V3,
    C3; the chorus types (odd) add the filtered last tap to 0.4 of the sweep. */
class LegacyScanner
{
public:
    static constexpr int numLines = 15;
    static constexpr int numTaps = 9;

    /** Sizes the fifteen lines for the sample rate (each re-created empty), restarts the
        sweep at phase 0 and sets the chorus mix. */
    void setup (float sampleRate);

    /** One sample of the filtered scanner input s for vibrato type 0..5. */
    float step (float s, int type) noexcept;

    int getLineLength (int line) const noexcept { return lines[line].getLength(); }
    float getSweepPhase() const noexcept { return lfo.getPhase(); }

private:
    DelayLine lines[numLines];
    float taps[numTaps] {};
    TriangleLfo lfo;
    float chorusMix = 0.4f;
    ResonantLowpass chorusFilter;
};
