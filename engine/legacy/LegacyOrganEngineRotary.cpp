// Post stage of the legacy engine: tube overdrive, rotary speaker (three models),
// ambience and the stereo output stage.

#include "engine/legacy/LegacyOrganEngine.h"

#include <algorithm>
#include <cmath>

// Runs the post stage for one stereo sample. processRotary folds the input to mono and may
// overdrive it. It then renders one of three rotary models or passes the signal through, adds
// ambience, and applies the mid/side spread and the smoothed volume. updateRotorSpeeds is called
// only while the rotary is on: it steps hornSpeed and drumSpeed towards their targets, or towards
// zero while stopFlag is set.
void LegacyOrganEngine::updateRotorSpeeds() noexcept
{
    const float hornT = hornTarget, drumT = drumTarget;
    const float hStep = hornStep, dStep = drumStep;

    if (stopFlag == 0)
    {
        if (hornT > hornSpeed)
            hornSpeed += hStep;
        if (drumT > drumSpeed)
            drumSpeed += 0.75f * dStep;

        const float speed = speedValue;

        // Fast mode (speedValue > 0.75) adds a second rise, so a horn below its target climbs
        // 2·hStep per sample and the drum 1.75·dStep. Only slow mode (< 0.25) lowers a speed that
        // is above its target; values in between never lower it.
        if (speed < 0.25f)
        {
            if (hornSpeed > hornT)
                hornSpeed -= 0.85f * hStep;
            if (drumSpeed > drumT)
                drumSpeed -= 1.33f * dStep;
        }
        else if (speed > 0.75f)
        {
            if (hornT > hornSpeed)
                hornSpeed += hStep;
            if (drumT > drumSpeed)
                drumSpeed += dStep;
        }
    }
    else
    {
        if (hornSpeed > 0.0f)
            hornSpeed -= 0.6f * hStep;
        if (drumSpeed > 0.0f)
            drumSpeed -= 0.5f * dStep;
    }
}

void LegacyOrganEngine::processRotary (float& left, float& right)
{
    float m = (left + right) * 0.5f;

    // Tube overdrive.
    if (overdriveOn)
    {
        const float edge = overdriveEdgeMs;
        // setTimes runs only when the edge value changes, not on every sample.
        if (edge != appliedOverdriveEdgeMs)
        {
            appliedOverdriveEdgeMs = edge;
            overdriveEnvelope.setTimes (edge, edge);
        }

        const float threshold = overdriveThreshold;
        const float y = overdriveFilter.lowpass (m);

        // Right after the threshold has been lowered, the previous sample lies above
        // it: the filtered signal is added once to soften the step.
        if (std::abs (overdrivePrevious) > threshold)
            m += y;

        m = std::clamp (m, -threshold, threshold);
        overdrivePrevious = m;

        const float e = overdriveEnvelope.step (y);
        // The gain is 1 − e²·drive, floored at 0.5, then scaled by 1.15. For e = 0.5 and drive 1
        // this gives 0.75·1.15, so m is scaled by 0.8625.
        const double g = std::max (0.5, 1.0 - (double) e * (double) e * (double) (float) overdriveDrive);
        m = (float) (g * (double) m * 1.15);
    }

    float L, R, aL = 0.0f, aR = 0.0f;

    if (! rotaryOn)
    {
        L = R = m;
    }
    else
    {
        const float h = m * 0.5f;
        const float lo = rotaryCrossover.step (h);
        // hi is the remainder, so lo + hi always rebuilds h.
        const float hi = h - lo;
        const float tone = lowToneFilter.lowpass (h) * 0.35f;

        updateRotorSpeeds();

        const float u = hornRotor.tick (hornSpeed * 10.0f);
        const float v = drumRotor.tick (drumSpeed * 10.0f);
        hornRotorPhase = hornRotor.getPhase();
        drumRotorPhase = drumRotor.getPhase();

        const int model = rotaryModel;

        // Model 7 takes the unhalved m and ignores the band split and the u and v rotor values.
        if (model == 7)
            legacyRotary->process (m, L, R);
        else if (model == 6)
            cabinet.processModel6 (lo, hi, tone, micDistance, L, R);
        else
            cabinet.processModel1 (lo, hi, u, v, micDistance, hornBalance, drumBalance, L, R);

        const float send = ambienceSend;
        // With no send, aL and aR stay 0, as they also do when the rotary is off.
        if (send > 0.0f)
            ambience.process (L + R, send, aL, aR);
    }

    publishRotorPositions();

    // Output stage: stereo spread and volume.
    const float A = aR + R;
    const float B = aL + L;
    const float g = outputVolumeSmoother.step (outputVolume);
    // Example: with midGain = sideGain = 0.5, mid − side equals B and mid + side equals A, so left
    // = (aL + L)·g and right = (aR + R)·g.
    const float side = (A - B) * sideGain;
    const float mid = (A + B) * midGain;

    left = (mid - side) * g;
    right = (mid + side) * g;
}
