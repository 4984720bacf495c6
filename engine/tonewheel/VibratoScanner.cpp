/*
 * Turns the sample rate into the scanner's constants and keeps the tap lengths in step with the
 * type and depth. A setter that really changes type or depth only marks the taps pending. scan()
 * then runs applyTaps() before its next sample, which clears the filters and resizes the taps from
 * the type's factor row.
 */
#include "engine/tonewheel/VibratoScanner.h"

#include "engine/tonewheel/VibratoTapFactors.h"

#include <algorithm>
#include <cmath>

namespace
{
float filterCoefficient (float at44100, float sampleRate) noexcept
{
    return std::clamp (at44100 * 44100.0f / sampleRate, 0.0001f, 0.9999f);
}
} // namespace

VibratoScanner::VibratoScanner (float rate)
    : sampleRate (rate),
      phaseIncrement (sweepRate / rate),
      rampRate (1.0f / (rate * 0.01f))
{
    filters.setup (0, filterCoefficient (0.48f, rate), 0.2f);
    filters.setup (1, filterCoefficient (0.95f, rate), 0.6f);

    // 3 ms of capacity, which is 144 samples at 48000 Hz.
    taps.create ((int) (rate * 0.003f));

    applyTaps();
}

//==============================================================================
void VibratoScanner::setType (int type)
{
    // Every program change and parameter push resends the type: only a real change
    // restarts the taps (a restart clears the delay lines and clicks).
    if (std::exchange (vibratoType, type) != type)
        tapsPending = true;
}

void VibratoScanner::setDepth (float x)
{
    if (! std::isfinite (x))
        return;

    if (std::exchange (vibratoDepth, x + 0.5f) != x + 0.5f)
        tapsPending = true;
}

void VibratoScanner::setMix (float x)
{
    if (std::isfinite (x))
        vibratoMix = (x + 0.5f) * 0.65f;
}

void VibratoScanner::setUpper (bool on)
{
    vibratoUpper = on;
}

void VibratoScanner::setLower (bool on)
{
    vibratoLower = on;
}

void VibratoScanner::applyTaps() noexcept
{
    filters.clear();
    // Clamping ends a rest (capacity + 1). With the filters cleared and the taps restarting,
    // scanZero() must step again until a step is seen to change nothing.
    zeroRun = std::min (zeroRun, taps.getCapacity());

    const int type = getType();
    if (type < 0 || type >= numTypes)
        return;

    const auto& factors = vibratoTapFactors[(size_t) (type / 2)];
    // Type 5 at depth 1.0 and 48000 Hz gives 48 samples, so row 2 yields lengths from 2 (0.061 ×
    // 48 = 2.93, truncated) up to 52.
    const float depthSamples = getDepth() * 0.001f * sampleRate;

    // setLengths keeps each length within the capacity allocated at construction.
    std::array<int, numTaps> lengths;
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = (int) (depthSamples * factors[i]);
    taps.setLengths (lengths);
}
