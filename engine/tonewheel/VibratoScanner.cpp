#include "engine/tonewheel/VibratoScanner.h"

#include "engine/tonewheel/VibratoTapFactors.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

float filterCoefficient (float at44100, float sampleRate) noexcept
{
    return std::clamp (at44100 * 44100.0f / sampleRate, 0.0001f, 0.9999f);
}

/** One manual's share of the scanner input, moving its crossfade ramp. */
void routeManual (bool on, float& ramp, float rate, float x, float& scanned, float& direct) noexcept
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
} // namespace

VibratoScanner::VibratoScanner (float rate)
    : sampleRate (rate),
      phaseIncrement (sweepRate / rate),
      rampRate (1.0f / (rate * 0.01f))
{
    scanFilter.setup (filterCoefficient (0.48f, rate), 0.2f);
    chorusFilter.setup (filterCoefficient (0.95f, rate), 0.6f);

    taps.create ((int) (rate * 0.003f));

    applyTaps();
}

//==============================================================================
void VibratoScanner::setType (int type)
{
    // Every program change and parameter push resends the type: only a real change
    // restarts the taps (a restart clears the delay lines and clicks).
    if (vibratoType.exchange (type, relaxed) != type)
        tapsPending.store (true, std::memory_order_release);
}

void VibratoScanner::setDepth (float x)
{
    if (! std::isfinite (x))
        return;

    if (vibratoDepth.exchange (x + 0.5f, relaxed) != x + 0.5f)
        tapsPending.store (true, std::memory_order_release);
}

void VibratoScanner::setMix (float x)
{
    if (std::isfinite (x))
        vibratoMix.store ((x + 0.5f) * 0.65f, relaxed);
}

void VibratoScanner::setUpper (bool on)
{
    vibratoUpper.store (on, relaxed);
}

void VibratoScanner::setLower (bool on)
{
    vibratoLower.store (on, relaxed);
}

void VibratoScanner::applyTaps() noexcept
{
    scanFilter.clear();
    chorusFilter.clear();

    const int type = getType();
    if (type < 0 || type >= numTypes)
        return;

    const auto& factors = vibratoTapFactors[(size_t) (type / 2)];
    const float depthSamples = getDepth() * 0.001f * sampleRate;

    // setLengths keeps each length within the capacity allocated at construction.
    std::array<int, numTaps> lengths;
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = (int) (depthSamples * factors[i]);
    taps.setLengths (lengths);
}

//==============================================================================
void VibratoScanner::route (float upper, float lower, float& scanned, float& direct) noexcept
{
    scanned = 0.0f;
    direct = 0.0f;
    routeManual (isUpperOn(), upperRamp, rampRate, upper, scanned, direct);
    routeManual (isLowerOn(), lowerRamp, rampRate, lower, scanned, direct);
}

float VibratoScanner::scan (float x) noexcept
{
    if (tapsPending.load (relaxed) && tapsPending.exchange (false, std::memory_order_acquire))
        applyTaps();

    taps.push (x);

    phase += phaseIncrement;
    if (phase >= 1.0f)
        phase -= 1.0f;

    // A triangle 8 .. 0 .. 8 over one sweep, in units of taps: between v[i] and
    // v[i + 1] of the line v = { x, tap 0 .. tap 7, x }. Only those two taps are read.
    const float u = std::fabs (2.0f * phase - 1.0f) * 8.0f;
    const int i = std::min ((int) u, numTaps);
    const float a = i == 0 ? x : taps.read (i - 1);
    const float b = i == numTaps ? x : taps.read (i);
    const float s = (a + (b - a) * (u - (float) i)) * (1.0f - u * 0.06f);

    const float scannedOut = scanFilter.lowpassWithoutOffset (s);

    if ((getType() & 1) == 0)
        return scannedOut;

    return scannedOut * getMix() + chorusFilter.lowpassWithoutOffset (taps.read (numTaps - 1));
}
