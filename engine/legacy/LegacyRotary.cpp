/*
 * Builds and runs the standalone rotary model. The constructor creates the rotors, sizes the delay
 * lines from the sample rate and derives the filter settings and ramp steps. process compresses
 * each mono sample and adds body resonance, then splits it into a drum path (Doppler plus delay)
 * and a horn path (three modulated taps plus a reflection), and sums both into each side.
 */
#include "engine/legacy/LegacyRotary.h"

#include <algorithm>
#include <cmath>

LegacyRotary::LegacyRotary (float rate)
    : sampleRate (rate),
      rateRatio (44100.0f / rate)
{
    hornRotorA.create (sampleRate);
    hornRotorB.create (sampleRate);
    hornRotorB.setPhase (0.15f);
    drumRotor.create (sampleRate);

    createLines();
    // This is set only after createLines, so that function's opening releaseLines call does
    // nothing the first time.
    linesReady = true;

    crossover.create (800.0f, sampleRate);
    hornLowpass.setup (0.315f * rateRatio, 0.2f);
    hornLowCut.setup (0.185f * rateRatio, 0.1f);
    bodyFilter1.setup (0.52f * rateRatio, 0.55f);
    bodyFilter2.setup (0.39f * rateRatio, 0.85f);
    bodyFilter3.setup (0.042f * rateRatio, 0.95f);
    compressor.create (sampleRate, 40.0f, 220.0f, 0.0f);

    hornRamp.sampleRate = drumRamp.sampleRate = sampleRate;
    // Each step covers the full slow-to-fast span over the given time. At 44100 Hz the horn rises
    // by 5.835 / 57331, about 0.0001 Hz per sample, and the +1 keeps a zero time from dividing by
    // zero.
    hornRamp.upStep = (hornFast - hornSlow) / (sampleRate * hornUpTime + 1.0f);
    hornRamp.downStep = (hornFast - hornSlow) / (sampleRate * hornDownTime + 1.0f);
    drumRamp.upStep = (drumFast - drumSlow) / (sampleRate * drumUpTime + 1.0f);
    drumRamp.downStep = (drumFast - drumSlow) / (sampleRate * drumDownTime + 1.0f);
}

LegacyRotary::~LegacyRotary()
{
    releaseLines();
}

void LegacyRotary::createLines()
{
    releaseLines();

    // This is 4.5 ms of samples, 198 at 44100 Hz, and never fewer than 1.
    const int modulated = std::max (1, (int) (sampleRate * 0.0045f));
    drumDoppler.resize (modulated, 0);
    hornTap1.resize (modulated, 0);
    hornTap2.resize (modulated, 0);
    hornTap3.resize (modulated, 0);
    drumDelay.setSize (std::max (1, (int) (sampleRate * 0.004f)));
    reflectionDelay.setSize (std::max (1, (int) (sampleRate * 0.002f)));
}

void LegacyRotary::releaseLines()
{
    if (! linesReady)
        return;

    drumDoppler = {};
    hornTap1 = {};
    hornTap2 = {};
    hornTap3 = {};
    drumDelay = {};
    reflectionDelay = {};
    linesReady = false;
}

void LegacyRotary::process (float m, float& left, float& right) noexcept
{
    // The gain is 0.35 / envelope, capped at 0.85. The cap holds while the envelope is below about
    // 0.41, including at zero, where the quotient is infinite.
    m = m * std::min (0.85f, 0.35f / compressor.step (m));
    m = m + 0.3f * (bodyFilter3.lowpass (m) + bodyFilter2.lowpass (m) + bodyFilter1.lowpass (m));

    const int select = speedSelect;
    // Stop targets 0 Hz, and the ramps then settle alternating within one step around zero.
    const float hornTarget = select == 1 ? hornSlow : (select == 2 ? hornFast : 0.0f);
    const float drumTarget = select == 1 ? drumSlow : (select == 2 ? drumFast : 0.0f);

    const float hornSpeed = hornRamp.step (hornTarget);
    const float u1 = hornRotorA.tick (hornSpeed);
    const float u2 = hornRotorB.tick (hornSpeed);
    const float w = drumRotor.tick (drumRamp.step (drumTarget));

    hornPhase = hornRotorA.getPhase();
    drumPhase = drumRotor.getPhase();

    const float lo = crossover.step (m);
    const float hi = m - lo;

    const float fd = 0.05f - 0.006f * w;
    const float dr = drumFilter.step (lo * drumGain, fd, 0.2f);
    // The drum output sums a Doppler copy whose delay follows w and a fixed-delay copy.
    const float D = drumDoppler.step (dr, 0.2f * w - 0.28f) + drumDelay.step (dr);

    const float hornIn = hi * hornGain;
    const float n = hornLowCut.lowpass (hornIn);
    const float k = hornLowpass.lowpass (hornIn - n);

    const float e = (hornTap1.step (k, 0.25f + 0.115f * u1)
                     + hornTap2.step (k, 0.2f - 0.285f * u1)
                     + hornTap3.step (k, 0.335f * u2 - 0.05f)) * hornLevel;

    const float f = reflectionDelay.step (e) * reflectionLevel;
    const float p = micExponent;

    left = std::pow (0.5f - u1, p) * k + e + f + D;
    right = std::pow (0.5f - u2, p) * k + e - f + D;
}
