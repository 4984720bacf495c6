/*
 * Sizes the drum, horn and reflection lines for the sample rate and computes one stereo sample per
 * call for either model. Model 1 sends the low band through a filtered, modulated drum line and
 * the high band through rotor-modulated horn taps with a reflection loop. It then mixes the rotors
 * into a five-filter cabinet bank weighted by an envelope. Model 6 feeds its mix straight into the
 * same bank.
 */
#include "engine/legacy/LegacyCabinetRotary.h"

#include <algorithm>
#include <cmath>

void LegacyCabinetRotary::setup (float sampleRate)
{
    drumDoppler.resize (std::max (1, (int) (sampleRate * 0.0024f)), 0);
    drumDelay.setSize (std::max (1, (int) (sampleRate * 0.0147f)));
    reflectionDelay.setSize (std::max (1, (int) (sampleRate * 0.0028f)));

    for (auto& tap : hornTaps)
        tap.resize (std::max (1, (int) (sampleRate * 0.005f)), 0);

    hornFeedback = 0.0f;
    cabinetEnvelope.create (sampleRate, 1.0f, 400.0f, 0.0f);
}

void LegacyCabinetRotary::processModel1 (float lo, float hi, float u, float v,
                                         float micDistance, float hornBalance, float drumBalance,
                                         float& left, float& right) noexcept
{
    const float fd = std::abs (v) * 0.04f + 0.03f;
    const float dl = drumFilter.step (lo, fd, 0.3f);
    // With v in -0.5..0.5 the modulation argument runs from -0.49 to -0.07 and the gain from -0.15
    // to 0.75.
    const float dm = drumDoppler.step (dl, 0.42f * v - 0.28f) * (0.9f * v + 0.3f);
    const float r = drumDelay.step (0.22f * lo + dl + dm);

    const float drumL = ((0.5f - 0.8f * v) * (r + dm) + 0.5f * r) * drumBalance;
    const float drumR = ((0.7f * v + 0.5f) * (r + dm) + 0.4f * r) * drumBalance;

    const float a = (u + 0.7f) * 0.75f;
    const float s = hornTaps[0].step (hi, 0.08f - 0.225f * u) + hornTaps[1].step (hi, 0.1f - 0.275f * u) + hi;

    hornHighpass.setup (0.205f, 0.3f);
    const float p = hornHighpass.highpass (s);
    const float hh = hornLowpass.step (p, 0.315f, 0.4f);

    const float z = reflectionDelay.step (hh + hornFeedback) * 0.25f;

    const float hornL = (hornTaps[2].step (hh, 0.38f * u + 0.075f) + hornTaps[3].step (hh, 0.18f * u + 0.065f) + hh + z)
                        * a * hornBalance;
    const float hornR = (hornTaps[4].step (hh, 0.405f - 0.15f * u) + hornTaps[5].step (hh, 0.185f * u + 0.39f) + hh + z)
                        * (1.1f - a) * hornBalance;

    // Kept for the next call, so the reflection line carries this sample's horn mix into later
    // ones.
    hornFeedback = hornL + hornR;

    const float c = (hornL + hornR + drumL + drumR) * 0.6f;
    // k rises with the envelope and caps at 1; it moves weight from c2 to c5, so at k = 1 c2 is
    // scaled by 0.4 and c5 added in full.
    const float k = std::min (1.0f, 3.0f * cabinetEnvelope.step (c));

    const float c1 = cabinetFilters[0].step (c, 0.0102f, 0.68f);
    const float c2 = cabinetFilters[1].step (c, 0.68f, 0.88f);
    const float c3 = cabinetFilters[2].step (c, 0.205f, 0.69f);
    const float c4 = cabinetFilters[3].step (c, 0.4712f, 0.78f);
    const float c5 = cabinetFilters[4].step (c, 0.044f, 0.8f);

    const float body = (0.76f * c3 + 0.65f * c4 + 0.42f * c1 + (1.4f - k) * c2) * micDistance;
    // micDistance crossfades the direct rotor signals (weight 1 - micDistance) against the cabinet
    // body; the k-weighted c5 is added at any distance.
    const float dry = 1.0f - micDistance;

    left = (hornL + drumL) * dry + k * c5 + body;
    right = (hornR + drumR) * dry + k * c5 + body;
}

void LegacyCabinetRotary::processModel6 (float lo, float hi, float tone, float micDistance,
                                         float& left, float& right) noexcept
{
    const float t = model6HornFilter.step (hi, 0.205f, 0.7f);
    const float y = 0.35f * lo + 0.65f * t + 0.2f * tone;
    const float r = reflectionDelay.step (y);
    const float k = std::min (1.0f, 3.0f * cabinetEnvelope.step (y));

    const float c1 = cabinetFilters[0].step (y, 0.0122f, 0.75f);
    const float c2 = cabinetFilters[1].step (y, 0.58f, 0.88f);
    const float c3 = cabinetFilters[2].step (y, 0.185f, 0.5f);
    const float c4 = cabinetFilters[3].step (y, 0.321f, 0.5f);
    const float c5 = cabinetFilters[4].step (y, 0.044f, 0.85f);

    const float c = 0.75f * c3 + 0.15f * c4 + 0.4f * c1 + (1.4f - k) * c2 + k * c5;
    const float dry = (1.0f - micDistance) * r;

    left = c + dry;
    // The reflection is added left and subtracted right, so it sits only in the difference of the
    // channels and vanishes at micDistance 1.
    right = c - dry;
}
