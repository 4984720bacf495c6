#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/MotorNoiseTables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr int diffuserLengths[4] = { 141, 281, 833, 1329 };

    // w(t): the microphone phase wrapped into 0..1.
    float wrapped (float t) noexcept { return t < 0.0f ? t + 1.0f : t; }

    double fifthPower (float x) noexcept
    {
        const double d = x;
        const double square = d * d;
        return square * square * d;
    }
}

//==============================================================================
void RotarySpeaker::Filter::setup (float factor, float resonance, float rateRatio) noexcept
{
    lowpass.setup (std::clamp (factor * rateRatio, 0.0001f, 0.9999f), resonance);
}

float RotarySpeaker::Crossover::high (float x) noexcept
{
    float e = x;

    for (auto& s : states)
    {
        const float old = s;
        s = s + coefficient * (e - s);
        e = e - old;
    }

    return e;
}

float RotarySpeaker::MotorNoisePlayer::next() noexcept
{
    if (table == nullptr || ! (position < endPosition))
        return 0.0f;

    const int i = static_cast<int> (position);
    const float value = table[i] + (position - static_cast<float> (i)) * (table[i + 1] - table[i]);
    position += step;
    return value;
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
    const float a1 = 0.5f * std::pow (0.5f, 1.7f);
    angle1.store (a1);
    angle2.store (1.0f - a1 / 2.0f);

    drumDelay.resize (std::max (1, static_cast<int> (0.0029f * rate)));

    drumLowpass.setup (0.03f, 0.6f, rateRatio);
    drumDopplerLowpass.setup (0.1f, 0.4f, rateRatio);
    hornEqLowpass.setup (0.2f, 0.0f, rateRatio);
    appliedHornEqFactor = 0.2f;
    const float cabinetVoicing[4][2] = { { 0.37f, 0.88f }, { 0.038f, 0.95f }, { 0.025f, 0.95f }, { 0.014f, 0.65f } };
    for (size_t k = 0; k < 4; ++k)
    {
        Filter voiced;
        voiced.setup (cabinetVoicing[k][0], cabinetVoicing[k][1], rateRatio);
        cabinetLowpass.f[k] = voiced.lowpass.getF();
        cabinetLowpass.fb[k] = voiced.lowpass.getFeedback();
    }
    ambienceLowpass.setup (0.235f, 0.05f, rateRatio);
    windLowpass.setup (0.02f, 0.65f, rateRatio);
    tubeFeedbackLowpass.setup (0.065f, 0.25f, rateRatio);

    hornCrossover.coefficient = 2.0f * std::sin (twoPi * 350.0f / rate);
    drumCrossover.coefficient = 2.0f * std::sin (twoPi * 300.0f / rate);

    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].buffer.assign ((size_t) diffuserLengths[i], 0.0f);

    // Heads for the slow speeds from standstill, with the slow motor noise queued.
    setSpeed (1);
    applyPendingChanges();
}

int RotarySpeaker::speedModeFromControl (float x) noexcept
{
    if (x < 0.25f) return 1;
    if (x > 0.75f) return 2;
    return 0;
}

//==============================================================================
void RotarySpeaker::setSpeed (int mode)
{
    if (mode >= 0 && mode <= 2)
        requestedSpeedMode.store (mode, std::memory_order_release);
}

void RotarySpeaker::setHornSlowSpeed (float hz) { hornSlow.store (hz, std::memory_order_relaxed); speedsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setHornFastSpeed (float hz) { hornFast.store (hz, std::memory_order_relaxed); speedsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setDrumSlowSpeed (float hz) { drumSlow.store (hz, std::memory_order_relaxed); speedsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setDrumFastSpeed (float hz) { drumFast.store (hz, std::memory_order_relaxed); speedsChanged.store (true, std::memory_order_release); }

void RotarySpeaker::setHornRampUp (float s)   { hornRampUp.store (s, std::memory_order_relaxed);   rampsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setHornRampDown (float s) { hornRampDown.store (s, std::memory_order_relaxed); rampsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setDrumRampUp (float s)   { drumRampUp.store (s, std::memory_order_relaxed);   rampsChanged.store (true, std::memory_order_release); }
void RotarySpeaker::setDrumRampDown (float s) { drumRampDown.store (s, std::memory_order_relaxed); rampsChanged.store (true, std::memory_order_release); }

void RotarySpeaker::setBalance (float x)
{
    hornGain.store (std::min (0.5f, 0.8f * x), std::memory_order_relaxed);
    drumGain.store (std::min (0.5f, 0.8f * (1.0f - x)), std::memory_order_relaxed);
}

void RotarySpeaker::setMicAngle (float x)
{
    const float a1 = 0.5f * std::pow (std::max (0.0f, x), 1.7f);
    angle1.store (a1, std::memory_order_relaxed);
    angle2.store (1.0f - a1 / 2.0f, std::memory_order_relaxed);
}

void RotarySpeaker::setMicDistance (float x)
{
    distance1.store (0.5f * x + 1.5f, std::memory_order_relaxed);
    distance2.store (0.4f * x + 0.8f, std::memory_order_relaxed);
    distance3.store (1.7f - 1.2f * x, std::memory_order_relaxed);
    distance4.store (0.7f - 0.4f * x, std::memory_order_relaxed);
}

void RotarySpeaker::setHornEq (float x)
{
    hornEqFactor.store (0.2f * (0.6f * x + 0.7f), std::memory_order_relaxed);
}

void RotarySpeaker::setStopPosition (float x)
{
    requestedStopPosition.store (0.98f * x + 0.01f, std::memory_order_relaxed);
    stopPositionChanged.store (true, std::memory_order_release);
}

void RotarySpeaker::setAmbience (float v)           { ambience.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setCabinet (float v)            { cabinet.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setMiddleReflections (float v)  { middleReflections.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setDoppler (float v)            { doppler.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setDryLeak (float v)            { dryLeak.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setBassPort (float v)           { bassPort.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setTubeFeedback (float v)       { tubeFeedback.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setMotorNoiseLevel (float v)    { motorNoiseLevel.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setWindNoiseLevel (float v)     { windNoiseLevel.store (v, std::memory_order_relaxed); }
void RotarySpeaker::setMemphis (bool on)            { memphis.store (on, std::memory_order_relaxed); }
void RotarySpeaker::setFrontStop (bool on)          { requestedFrontStop.store (on, std::memory_order_release); }

//==============================================================================
void RotarySpeaker::updateRampSteps() noexcept
{
    const float hornSpan = hornFast.load (std::memory_order_relaxed) - hornSlow.load (std::memory_order_relaxed);
    const float drumSpan = drumFast.load (std::memory_order_relaxed) - drumSlow.load (std::memory_order_relaxed);

    horn.setSteps (hornSpan / (sampleRate * hornRampUp.load (std::memory_order_relaxed) + 1.0f),
                   hornSpan / (sampleRate * hornRampDown.load (std::memory_order_relaxed) + 1.0f));
    drum.setSteps (drumSpan / (sampleRate * drumRampUp.load (std::memory_order_relaxed) + 1.0f),
                   drumSpan / (sampleRate * drumRampDown.load (std::memory_order_relaxed) + 1.0f));
}

void RotarySpeaker::applyRotorTargets() noexcept
{
    if (speedMode == 1)
    {
        horn.setTarget (hornSlow.load (std::memory_order_relaxed));
        drum.setTarget (drumSlow.load (std::memory_order_relaxed));
    }
    else if (speedMode == 2)
    {
        horn.setTarget (hornFast.load (std::memory_order_relaxed));
        drum.setTarget (drumFast.load (std::memory_order_relaxed));
    }
}

void RotarySpeaker::applySpeedMode (int mode) noexcept
{
    speedMode = mode;
    horn.setMode (mode);
    drum.setMode (mode);

    const float hSlow = hornSlow.load (std::memory_order_relaxed), hFast = hornFast.load (std::memory_order_relaxed);
    const float dSlow = drumSlow.load (std::memory_order_relaxed), dFast = drumFast.load (std::memory_order_relaxed);

    if (hFast != hSlow)
        inverseSpeedSpan = 1.0f / (hFast - hSlow);

    if (mode == 1 || mode == 2)
    {
        updateRampSteps();
        applyRotorTargets();

        motorNoise.table = mode == 1 ? motorNoiseSlowTable : motorNoiseFastTable;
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
        horn.setStopThreshold (hSlow);
        drum.setStopThreshold (dSlow);
    }
    else
    {
        horn.setTarget (0.0f);
        drum.setTarget (0.0f);
    }

    horn.setSteps ((hFast - hSlow) / (sampleRate * hornRampUp.load (std::memory_order_relaxed) + 1.0f),
                   (hFast - hSlow) / (sampleRate * 2.3f * hornRampDown.load (std::memory_order_relaxed) + 1.0f));
    drum.setSteps ((dFast - dSlow) / (sampleRate * drumRampUp.load (std::memory_order_relaxed) + 1.0f),
                   (dFast - dSlow) / (sampleRate * 3.0f * drumRampDown.load (std::memory_order_relaxed) + 1.0f));
}

void RotarySpeaker::applyPendingChanges() noexcept
{
    const bool wantedFrontStop = requestedFrontStop.load (std::memory_order_acquire);
    if (wantedFrontStop != frontStop)
    {
        frontStop = wantedFrontStop;
        horn.setFrontStop (frontStop);
        drum.setFrontStop (frontStop);
    }

    const int wantedMode = requestedSpeedMode.load (std::memory_order_acquire);
    if (wantedMode != speedMode && wantedMode >= 0)
        applySpeedMode (wantedMode);

    if (rampsChanged.load (std::memory_order_relaxed) && rampsChanged.exchange (false, std::memory_order_acquire))
        updateRampSteps();

    if (speedsChanged.load (std::memory_order_relaxed) && speedsChanged.exchange (false, std::memory_order_acquire))
        applyRotorTargets();

    if (stopPositionChanged.load (std::memory_order_relaxed) && stopPositionChanged.exchange (false, std::memory_order_acquire))
    {
        const float p = requestedStopPosition.load (std::memory_order_relaxed);

        for (auto* rotor : { &horn, &drum })
        {
            rotor->setStopPosition (p);

            if (rotor->getMode() == 0)
                rotor->setPhase (p);
        }
    }

    const float eq = hornEqFactor.load (std::memory_order_relaxed);
    if (eq != appliedHornEqFactor)
    {
        hornEqLowpass.setup (eq, 0.0f, rateRatio);
        appliedHornEqFactor = eq;
    }
}

namespace
{
    // Plain SSE lanes: each lane's multiply and add round as the scalar ones do.
    typedef float Lanes __attribute__ ((vector_size (16)));

    /** The horn line read `fraction` of its length behind the newest sample, linearly
        interpolated. */
    inline float hornTap (const float* line, int n, float lengthF, float lastF, float newestF, float fraction) noexcept
    {
        const float wanted = fraction * lengthF;
        const float delay = wanted > 0.0f ? std::min (wanted, lastF) : 0.0f; // NaN reads the newest

        float position = newestF - delay;
        if (position < 0.0f) position += lengthF;

        // position is never negative here, so truncation is its floor (and cheaper).
        const int whole = static_cast<int> (position);
        int i = whole;
        if (i >= n) i -= n;

        int j = i + 1;
        if (j >= n) j -= n;

        const float frac = position - static_cast<float> (whole);
        return line[i] + (line[j] - line[i]) * frac;
    }
}

void RotarySpeaker::processSpan (float* left, float* right, int n) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // The settings, once per span.
    const float micAngle1 = angle1.load (relaxed), micAngle2 = angle2.load (relaxed);
    const float hornLevel = hornGain.load (relaxed), drumLevel = drumGain.load (relaxed);
    const float reflections = middleReflections.load (relaxed);
    const double dist1 = distance1.load (relaxed);
    const double dist3 = distance3.load (relaxed);
    const float dop = doppler.load (relaxed);
    const bool memphisOn = memphis.load (relaxed);
    const float dist4 = distance4.load (relaxed);
    const float drumDirect = bassPort.load (relaxed) + distance2.load (relaxed);
    const float tube = tubeFeedback.load (relaxed);
    const float cabinetLevel = cabinet.load (relaxed), leak = dryLeak.load (relaxed);
    const float ambienceLevel = ambience.load (relaxed);
    const float motorLevel = motorNoiseLevel.load (relaxed);
    const float windLevel = windNoiseLevel.load (relaxed);
    const float hornSlowSpeed = hornSlow.load (relaxed);

    // The state in locals, so that the compiler keeps it in registers (the stores into
    // the rings below could otherwise alias every member) and puts it back after.
    RotaryRotor::Motion hornMotion = horn.getMotion(), drumMotion = drum.getMotion();
    float* const line = hornLine.data();
    const int lineLength = hornLineLength;
    const float lengthF = static_cast<float> (lineLength), lastF = static_cast<float> (lineLength - 1);
    int writePosition = hornWritePosition;
    float feedback = feedbackSample, reflection = reflectionState;
    Crossover hornHigh = hornCrossover, drumHigh = drumCrossover;
    ResonantLowpass hornEq = hornEqLowpass.lowpass, drumDoppler = drumDopplerLowpass.lowpass, drumLow = drumLowpass.lowpass;
    ResonantLowpass tubeLow = tubeFeedbackLowpass.lowpass, ambienceLow = ambienceLowpass.lowpass, windLow = windLowpass.lowpass;
    MotorNoisePlayer motor = motorNoise;
    ModulatedDelayLine::Cursor drumRing = drumDelay.getCursor();
    double wind = windNoise;
    const float speedScale = inverseSpeedSpan;

    const Lanes cabF { cabinetLowpass.f[0], cabinetLowpass.f[1], cabinetLowpass.f[2], cabinetLowpass.f[3] };
    const Lanes cabFb { cabinetLowpass.fb[0], cabinetLowpass.fb[1], cabinetLowpass.fb[2], cabinetLowpass.fb[3] };
    Lanes cabS1 { cabinetLowpass.s1[0], cabinetLowpass.s1[1], cabinetLowpass.s1[2], cabinetLowpass.s1[3] };
    Lanes cabS2 { cabinetLowpass.s2[0], cabinetLowpass.s2[1], cabinetLowpass.s2[2], cabinetLowpass.s2[3] };

    float* const ring[4] = { diffusers[0].buffer.data(), diffusers[1].buffer.data(), diffusers[2].buffer.data(), diffusers[3].buffer.data() };
    int ringPosition[4] = { diffusers[0].position, diffusers[1].position, diffusers[2].position, diffusers[3].position };

    for (int s = 0; s < n; ++s)
    {
        const float a = (left[s] + right[s]) * 0.5f + feedback;

        // Horn rotor and the two microphones.
        hornMotion.step();
        const float p = hornMotion.phase;
        const float h = std::abs (2.0f * p - 1.0f);
        const float u = std::abs (2.0f * wrapped (p - micAngle1) - 1.0f) + 0.15f;
        const float d = std::abs (2.0f * wrapped (p - micAngle2) - 1.0f);

        // The horn's treble part, voiced by the horn EQ.
        const float hh = hornEq.lowpass (hornHigh.high (a * hornLevel));

        int reflectionIndex = writePosition - 1 - reflectionTap;
        while (reflectionIndex < 0) reflectionIndex += lineLength;

        int newest = writePosition - 1;
        if (newest < 0) newest += lineLength;
        const float newestF = static_cast<float> (newest);
        auto tap = [&] (float fraction) { return hornTap (line, lineLength, lengthF, lastF, newestF, fraction); };

        const float v = 0.55f * line[reflectionIndex] + hh;
        const float w1 = (tap (0.26f * d + 0.12f) + v + tap (0.99f - 0.42f * d)) * (d * d + reflections);

        const float hl = static_cast<float> ((fifthPower (h) * dist3 + dist1) * (double) (tap (dop * h) + v) + (double) w1);

        const float z = 1.0f - 0.045f * d;
        const float y = reflection - z * w1;
        reflection = y * z + w1;

        const float hr = static_cast<float> ((fifthPower (u) * dist3 + dist1) * (double) (tap (dop * u) + v) + (double) y);

        line[writePosition] = v;
        if (++writePosition >= lineLength)
            writePosition = 0;

        // Drum rotor: its bass part, modulated by the turning drum unless Memphis is on.
        drumMotion.step();
        const float q = drumMotion.phase;
        const float m = memphisOn ? 0.0f : (std::abs (2.0f * q - 1.0f) - 0.5f) * dist4;

        const float g = (a - drumHigh.high (a)) * drumLevel;
        const float gd = drumRing.step (g, m);
        const float dd = drumDoppler.lowpass (g - gd);
        const float db = drumLow.lowpass (g);
        const float drumOut = drumDirect * db + 3.0f * dd * m;

        const float sum = drumOut + hl + hr;
        feedback = tubeLow.lowpass (sum * tube);

        // The four cabinet resonances side by side, as ResonantLowpass::lowpass each;
        // summed in the order of the scalar loop.
        {
            const float x = sum + 1.0e-8f;
            cabS1 = ((cabS1 - cabS2) * cabFb + (x - cabS1)) * cabF + cabS1;
            cabS2 = (cabS1 - cabS2) * cabF + cabS2;
        }
        float cab = 0.0f;
        cab += cabS2[0];
        cab += cabS2[1];
        cab += cabS2[2];
        cab += cabS2[3];
        cab = cabinetLevel * cab + a * leak;

        // A short diffuse ambience.
        float t = ambienceLow.lowpass (sum + drumOut);
        for (int k = 0; k < 4; ++k)
        {
            float& slot = ring[k][ringPosition[k]];
            const float out = slot - 0.5f * t;
            slot = t + 0.5f * out;

            if (++ringPosition[k] >= diffuserLengths[k])
                ringPosition[k] = 0;

            t = out;
        }
        const float amb = t * ambienceLevel;

        cab += motor.next() * motorLevel;

        // Wind noise of the horn's mouth, growing with the speed above slow.
        float nl = 0.0f, nr = 0.0f;

        if (windLevel > 0.0f)
        {
            wind = wind * wind;
            wind -= static_cast<double> (static_cast<long long> (wind));
            const float noise = static_cast<float> (2.0 * (wind - 0.5));
            wind += 19.0;

            const float sp = (hornMotion.speed - hornSlowSpeed) * speedScale;
            const float nw = windLow.lowpass (noise) * sp * sp * windLevel * (d + 0.5f);
            nl = nw * h;
            nr = nw - nl;
        }

        const float l = cab + drumOut + hl + amb + nl;
        const float r = cab + drumOut + hr + amb + nr;

        left[s] = (l - r) + 0.75f * (l + r);
        right[s] = 0.75f * (l + r) - (l - r);
    }

    horn.setMotion (hornMotion);
    drum.setMotion (drumMotion);
    hornWritePosition = writePosition;
    feedbackSample = feedback;
    reflectionState = reflection;
    hornCrossover = hornHigh;
    drumCrossover = drumHigh;
    hornEqLowpass.lowpass = hornEq;
    drumDopplerLowpass.lowpass = drumDoppler;
    drumLowpass.lowpass = drumLow;
    tubeFeedbackLowpass.lowpass = tubeLow;
    ambienceLowpass.lowpass = ambienceLow;
    windLowpass.lowpass = windLow;
    motorNoise = motor;
    drumDelay.setCursor (drumRing);
    windNoise = wind;

    for (size_t k = 0; k < 4; ++k)
    {
        cabinetLowpass.s1[k] = cabS1[k];
        cabinetLowpass.s2[k] = cabS2[k];
        diffusers[k].position = ringPosition[k];
    }
}

void RotarySpeaker::process (float& left, float& right) noexcept
{
    applyPendingChanges();
    processSpan (&left, &right, 1);
}

void RotarySpeaker::processBlock (float* left, float* right, int n) noexcept
{
    // Settings from other threads join once per block.
    applyPendingChanges();
    processSpan (left, right, n);
}
