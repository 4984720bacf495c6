#pragma once

#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/effects/RotaryRotor.h"

#include <array>
#include <vector>

/** A rotating-speaker cabinet: a treble horn and a bass drum turning at two selectable
    speeds with realistic speed-up and slow-down, the horn's Doppler shift and amplitude
    sweep as two microphones hear it, reflections inside the cabinet, the drum's own
    modulation, a cabinet resonance, a short ambience, a tube feedback path and motor
    and wind noises. Mono in (left and right are equal here), stereo out.

    All of it runs on the audio thread, the setters called by the signal chain between
    spans; only the rotor phases, which the display refresh reads, are atomic. */
class RotarySpeaker
{
public:
    explicit RotarySpeaker (float sampleRate);

    void process (float& left, float& right) noexcept;
    /** process over n samples, the pending settings taken once at the start. */
    void processBlock (float* left, float* right, int n) noexcept;

    /** 0 stop, 1 slow, 2 fast. Takes effect at the next sample; the same mode again
        changes nothing. */
    void setSpeed (int mode);

    /** The speed mode of the speed switch's normalised value: slow below 0.25, fast above
        0.75, stop in between. */
    static int speedModeFromControl (float x) noexcept;

    // Rotor speeds in Hz (the chain passes 0.77, 6.9, 0.72 and 6.4 times (0.2 x + 0.9)).
    void setHornSlowSpeed (float hz);
    void setHornFastSpeed (float hz);
    void setDrumSlowSpeed (float hz);
    void setDrumFastSpeed (float hz);

    // Ramp times in seconds (the chain passes r, 0.8 r, 5 r and 3.5 r, r = 4.5 x^3 + 0.5).
    void setHornRampUp (float seconds);
    void setHornRampDown (float seconds);
    void setDrumRampUp (float seconds);
    void setDrumRampDown (float seconds);

    /** Horn gain min (0.5, 0.8 x), drum gain min (0.5, 0.8 (1 - x)). */
    void setBalance (float x);
    /** Microphone angle: angle 1 = 0.5 x^1.7, angle 2 = 1 - angle 1 / 2. */
    void setMicAngle (float x);
    /** Microphone distance values 1 .. 4 from the control. */
    void setMicDistance (float x);
    /** Horn EQ low-pass factor 0.2 (0.6 x + 0.7). */
    void setHornEq (float x);
    /** Stop position 0.98 x + 0.01 of both rotors; a stopped rotor moves there at once. */
    void setStopPosition (float x);

    // Plain values (the chain passes the mapped values).
    void setAmbience (float level);             // 0.03 x
    void setCabinet (float level);              // 0.15 x
    void setMiddleReflections (float amount);   // x + 0.75
    void setDoppler (float amount);             // 0.4 x + 0.382
    void setDryLeak (float level);              // 0.35 x
    void setBassPort (float level);             // x + 0.25
    void setTubeFeedback (float amount);        // 0.6 x
    void setMotorNoiseLevel (float level);      // 0.04 x
    void setWindNoiseLevel (float level);       // 0.05 x
    void setMemphis (bool on);
    void setFrontStop (bool on);

    float getHornPhase() const noexcept { return horn.getPhase(); }
    float getDrumPhase() const noexcept { return drum.getPhase(); }

    // For tests and diagnostics, from the audio thread's side.
    int getSpeedMode() const noexcept               { return speedMode; }
    const RotaryRotor& getHornRotor() const noexcept { return horn; }
    const RotaryRotor& getDrumRotor() const noexcept { return drum; }
    float getHornGain() const noexcept              { return hornGain; }
    float getDrumGain() const noexcept              { return drumGain; }
    int getHornDelayLength() const noexcept         { return hornLineLength; }
    int getDrumDelayLength() const noexcept         { return drumDelay.getSize(); }
    bool isMotorNoisePlaying() const noexcept       { return motorNoise.position < motorNoise.endPosition; }
    double getWindNoiseState() const noexcept       { return windNoise; }

private:
    struct Filter
    {
        void setup (float factor, float resonance, float rateRatio) noexcept;
        float process (float x) noexcept { return lowpass.lowpass (x); }
        ResonantLowpass lowpass;
    };

    /** The horn's crossover in lane 0 and the drum's in lane 1: what is left above each
        after four one-pole stages take their part, each lane with the scalar arithmetic. */
    struct Crossovers
    {
        float_lanes::Lanes coefficient {};
        std::array<float_lanes::Lanes, 4> states {};

        float_lanes::Lanes high (float_lanes::Lanes x) noexcept
        {
            float_lanes::Lanes e = x;

            for (auto& s : states)
            {
                const float_lanes::Lanes old = s;
                s = s + coefficient * (e - s);
                e = e - old;
            }

            return e;
        }
    };

    /** Resonant low-passes side by side, one per lane, each as ResonantLowpass::lowpass
        (a lane no filter uses idles on its own). Kept in lanes so that neither path has
        to gather them per call. */
    struct LowpassLanes
    {
        float_lanes::Lanes f { 0.5f, 0.5f, 0.5f, 0.5f }, fb {}, s1 {}, s2 {};

        /** The coefficients of `voiced` in lane k; the states stay. */
        void setLane (int k, const ResonantLowpass& voiced) noexcept
        {
            f[k] = voiced.getF();
            fb[k] = voiced.getFeedback();
        }

        float_lanes::Lanes lowpass (float_lanes::Lanes x) noexcept
        {
            x = x + 1.0e-8f;
            s1 = ((s1 - s2) * fb + (x - s1)) * f + s1;
            s2 = (s1 - s2) * f + s2;
            return s2;
        }
    };

    static constexpr int diffuserLengths[4] = { 141, 281, 833, 1329 };

    struct Diffuser
    {
        std::vector<float> buffer;
        int position = 0;
    };

    struct MotorNoisePlayer
    {
        const float* table = nullptr;
        float endPosition = 0.0f;
        float step = 0.0f;
        float position = 3.4028235e38f; // nothing plays until a table is set

        float next() noexcept
        {
            if (table == nullptr || ! (position < endPosition))
                return 0.0f;

            const int i = static_cast<int> (position);
            const float value = table[i] + (position - static_cast<float> (i)) * (table[i + 1] - table[i]);
            position += step;
            return value;
        }
    };

    /** One block of processBlock, stage by stage (RotarySpeakerBlock.cpp). */
    struct BlockRun;

    void applyPendingChanges() noexcept;
    void applySpeedMode (int mode) noexcept;
    void updateRampSteps() noexcept;
    void applyRotorTargets() noexcept;

    float sampleRate;
    int speedMode = -1;
    int requestedSpeedMode { -1 };
    bool frontStop = true;
    bool requestedFrontStop { true };
    bool memphis { false };

    // Horn delay line: hornLineLength slots and one past them that keeps a copy of slot 0,
    // so that a tap's second neighbour is always the slot after its first.
    int hornLineLength;
    std::vector<float> hornLine;
    int hornWritePosition;
    int reflectionTap;

    float rateRatio;
    float hornSlow { 0.77f }, hornFast { 6.9f }, hornRampUp { 1.0f }, hornRampDown { 0.8f };
    float drumSlow { 0.72f }, drumFast { 6.4f }, drumRampUp { 5.0f }, drumRampDown { 4.0f };
    float ambience { 0.015f }, cabinet { 0.075f };
    float hornGain { 0.4f }, drumGain { 0.4f };
    float distance1 { 1.75f }, distance2 { 1.0f }, distance3 { 1.1f }, distance4 { 0.5f };
    float angle1, angle2;
    float dryLeak { 0.0f }, middleReflections { 1.25f }, doppler { 0.582f }, bassPort { 0.25f };
    float tubeFeedback { 0.0f };
    float feedbackSample = 0.0f;
    float motorNoiseLevel { 0.0f }, windNoiseLevel { 0.0f };
    float inverseSpeedSpan;

    RotaryRotor horn, drum;
    ModulatedDelayLine drumDelay;

    Filter drumDopplerLowpass, windLowpass;
    /** The horn EQ (lane 0) and the drum's low-pass (lane 1), which take their inputs at
        the same point of a sample; the tube feedback's low-pass (lane 0) and the
        ambience's (lane 1) likewise; the four cabinet resonances on one input. */
    LowpassLanes eqAndDrum, tubeAndAmbience, cabinetLowpass;
    float hornEqFactor { 0.2f };
    float appliedHornEqFactor = -1.0f;

    Crossovers crossovers;
    std::array<Diffuser, 4> diffusers;
    double windNoise = 1900.0 / 99.0;
    MotorNoisePlayer motorNoise;
    float reflectionState = 0.0f;

    // Changes the setters leave for the start of the next sample, so that the motor-noise
    // player and the rotors change in one place.
    bool speedsChanged { false }, rampsChanged { false }, stopPositionChanged { false };
    float requestedStopPosition { 0.01f };
};
