// The rotary speaker's block path. Per chunk of samples it first runs what does not
// depend on the signal (the rotors, the microphone and modulation curves, the tap points
// of the horn line, the motor and wind noises), each as its own small loop, then the
// signal loop with only the filters, rings and sums left in it, then the ambience, the
// wind and the outputs' sums. Every value comes from the expression process() uses, in
// the same order, so the samples are the same to the bit; the passes only spare the
// signal loop's registers and let the plain curves run several samples per instruction.
//
// Each stage is a function of BlockRun, which carries the block's settings and state in
// its members; all of them are inlined into processBlock (and into each of its wide
// clones), so that the state stays in registers as it would in locals.

#include "engine/effects/RotarySpeaker.h"
#include "engine/dsp/WideClones.h"
#include "engine/effects/RotaryHornMath.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

using namespace rotary_math;
using namespace float_lanes;

namespace
{
    /** rotary_math::wrapped of each lane. */
    inline Lanes wrappedLanes (Lanes t) noexcept { return t < Lanes {} ? t + 1.0f : t; }

    /** tapPoint's delay in each lane: wanted where it lies in 0 < wanted <= lastF, lastF
        above, 0 otherwise (a NaN among them). maxps gives its second operand unless the
        first is larger, minps unless the first is smaller: the same choices, a
        NaN turned into +0 by the first. */
    inline Lanes tapDelay (Lanes wanted, float lastF) noexcept
    {
       #if defined (__SSE2__)
        return (Lanes) _mm_min_ps (_mm_max_ps ((__m128) wanted, _mm_setzero_ps()), _mm_set1_ps (lastF));
       #else
        const Lanes zero {};
        return wanted > zero ? (lastF < wanted ? zero + lastF : wanted) : zero;
       #endif
    }

    /** ModulatedDelayLine::stepRing's hold of its modulation to -0.5 .. 0.5 in each lane:
        -0.5 unless m >= -0.5 (a NaN among those), else 0.5 where m is above it. maxps
        gives its second operand unless the first is larger, minps unless the first is
        smaller: the same choices. */
    inline Lanes drumHeld (Lanes m) noexcept
    {
       #if defined (__SSE2__)
        return (Lanes) _mm_min_ps (_mm_max_ps ((__m128) m, _mm_set1_ps (-0.5f)), _mm_set1_ps (0.5f));
       #else
        const Lanes low = Lanes {} - 0.5f, high = Lanes {} + 0.5f;
        m = m >= low ? m : low;
        return m > high ? high : m;
       #endif
    }

    /** An index below 2 n brought into 0 .. n - 1 in each lane: n taken off where it is
        not above the index. */
    inline Ints wrappedIndex (Ints index, Ints n) noexcept
    {
        return index - (n & ~(n > index));
    }

    /** An index of 1 .. 2 n brought into 1 .. n in each lane, as stepRingAt does: n taken
        off where the index is above it. */
    inline Ints wrappedRingIndex (Ints index, Ints n) noexcept
    {
        return index - (n & (index > n));
    }

    constexpr int chunkSize = 64;

    /** A tap of the horn line at sample i of a chunk. Its second neighbour is the slot
        after its first: the line keeps a copy of slot 0 one past its end. */
    inline float readTapAt (const float* line, const int* ti, const float* tf, int i) noexcept
    {
        return readTap (line, { ti[i], ti[i] + 1, tf[i] });
    }

    /** The values that pass from stage to stage within a chunk, one per sample. Passes that
        work four samples at a time reach a multiple of four, their tails filled with zeros,
        and what lies past the chunk is never read. */
    struct RotaryChunk
    {
        // The rotors' phases and the horn's speed; the motor noise.
        alignas (16) float p[chunkSize], q[chunkSize], hornSpeed[chunkSize], motorOut[chunkSize];
        // For each sample and the one after the chunk: the reflection tap's slot, the newest
        // sample's, and the drum ring's write slot (the slot after sample i's is where its
        // read offset counts from).
        alignas (16) int reflectionIndex[chunkSize + 4], newestIndex[chunkSize + 4], drumWriteAt[chunkSize + 4];
        alignas (16) float newestF[chunkSize + 4];
        alignas (16) float windIn[chunkSize];
        // The input's mono half-sums.
        alignas (16) float halfSum[chunkSize];
        // What the microphones hear of the horn's angle, the drum's modulation, and the
        // points where the four horn taps read.
        alignas (16) float h[chunkSize], u[chunkSize], d[chunkSize], mod[chunkSize], reflectionGain[chunkSize], z[chunkSize];
        alignas (16) int drumReadAt[chunkSize], drumNextAt[chunkSize];
        alignas (16) float drumFraction[chunkSize], drumOffset[chunkSize];
        alignas (16) double gainL[chunkSize], gainR[chunkSize];
        alignas (16) int tapI[4][chunkSize];
        alignas (16) float tapFrac[4][chunkSize];
        // What the outputs take before the ambience and the wind noise join them, the
        // ambience's input, and the wind noise: the ambience runs in a pass of its own, the
        // outputs' last sums after it. The cabinet's four resonances of each sample side by
        // side, summed in the last pass with the parts of the outputs they join there.
        alignas (16) float ambienceIn[chunkSize], noiseL[chunkSize], noiseR[chunkSize];
        alignas (16) float windFiltered[chunkSize];
        alignas (16) float resonances[4 * chunkSize], dryIn[chunkSize], drumPart[chunkSize], hornLeft[chunkSize], hornRight[chunkSize];
    };
}

#define ZW6_STAGE inline __attribute__ ((always_inline))

struct RotarySpeaker::BlockRun
{
    // Settings from other threads, taken once per block.
    float micAngle1, micAngle2, hornLevel, drumLevel, reflections;
    double dist1, dist3;
    float dop;
    bool memphisOn;
    float dist4, drumDirect, tube, cabinetLevel, leak, ambienceLevel, motorLevel, windLevel, hornSlowSpeed;

    // The state in members of this local object, so that the compiler keeps it in
    // registers (the stores into the rings could otherwise alias every member of the
    // speaker), put back at the end. Of the rotors only what moves is carried: their
    // settings stay for the block.
    float hornSpeedNow, hornTarget, hornPhase, hornIncrement;
    float drumSpeedNow, drumTarget, drumPhase, drumIncrement;
    float hornUp, hornDown, hornRate, drumUp, drumDown, drumRate;
    bool hornMayStop, drumMayStop;
    float hornThreshold, hornStopLow, hornStop, drumThreshold, drumStopLow, drumStop;
    float* line;
    int lineLength;
    float lengthF, lastF;
    int writePosition;
    float feedback, reflection;

    // Filters that take their inputs at the same point of a sample run in lanes of one
    // vector (see the speaker's members): the two crossovers, the horn EQ with the drum's
    // low-pass, the tube feedback's low-pass with the ambience's, the four cabinet
    // resonances. Here the horn EQ's vector also carries the wind noise's low-pass (lane
    // 2) and the drum Doppler's (lane 3): their inputs are ready at the same point once the
    // drum's ring has run, and the lanes spare two scalar chains the registers they would
    // hold.
    Crossovers cross;
    LowpassLanes eqDrum, tubeAmbience, cabinetResonances;
    bool windOn;
    MotorNoisePlayer motor;
    ModulatedDelayLine::Cursor drumRing;
    float drumSizeF;
    double wind;
    float speedScale;

    float* ring[4];
    int ringPosition[4];

    // Where the reflection tap and the newest sample of the horn line stand for the next
    // sample: both move on by one per sample and wrap at the line's end, as the write
    // position does.
    int reflectionAt, newestAt;

    // Those and the drum ring's write slot (less one, so that it too counts from 0) run
    // four samples at a time: the four lanes start k = 0 .. 3 samples on and step by 4,
    // each taken modulo the length, which keeps every sum below twice the length
    // whatever it is.
    Ints lengthI, ringI, lineLanes, ringLanes;
    int lineStep, ringStep;

    ZW6_STAGE explicit BlockRun (RotarySpeaker& s) noexcept
    {
        micAngle1 = s.angle1;
        micAngle2 = s.angle2;
        hornLevel = s.hornGain;
        drumLevel = s.drumGain;
        reflections = s.middleReflections;
        dist1 = s.distance1;
        dist3 = s.distance3;
        dop = s.doppler;
        memphisOn = s.memphis;
        dist4 = s.distance4;
        drumDirect = s.bassPort + s.distance2;
        tube = s.tubeFeedback;
        cabinetLevel = s.cabinet;
        leak = s.dryLeak;
        ambienceLevel = s.ambience;
        motorLevel = s.motorNoiseLevel;
        windLevel = s.windNoiseLevel;
        hornSlowSpeed = s.hornSlow;

        const RotaryRotor::Motion& hornSet = s.horn.getMotion();
        const RotaryRotor::Motion& drumSet = s.drum.getMotion();
        hornSpeedNow = hornSet.speed;
        hornTarget = hornSet.target;
        hornPhase = hornSet.phase;
        hornIncrement = hornSet.increment;
        drumSpeedNow = drumSet.speed;
        drumTarget = drumSet.target;
        drumPhase = drumSet.phase;
        drumIncrement = drumSet.increment;
        hornUp = hornSet.upStep;
        hornDown = hornSet.downStep;
        hornRate = hornSet.rateFactor;
        drumUp = drumSet.upStep;
        drumDown = drumSet.downStep;
        drumRate = drumSet.rateFactor;
        hornMayStop = hornSet.frontStop && hornSet.mode == 0;
        drumMayStop = drumSet.frontStop && drumSet.mode == 0;
        hornThreshold = hornSet.stopThreshold;
        hornStopLow = hornSet.stopPosition - RotaryRotor::stopWindow;
        hornStop = hornSet.stopPosition;
        drumThreshold = drumSet.stopThreshold;
        drumStopLow = drumSet.stopPosition - RotaryRotor::stopWindow;
        drumStop = drumSet.stopPosition;
        line = s.hornLine.data();
        lineLength = s.hornLineLength;
        lengthF = static_cast<float> (lineLength);
        lastF = static_cast<float> (lineLength - 1);
        writePosition = s.hornWritePosition;
        feedback = s.feedbackSample;
        reflection = s.reflectionState;

        cross = s.crossovers;
        eqDrum = s.eqAndDrum;
        tubeAmbience = s.tubeAndAmbience;
        cabinetResonances = s.cabinetLowpass;
        windOn = windLevel > 0.0f;
        {
            const ResonantLowpass* const carried[2] = { &s.windLowpass.lowpass, &s.drumDopplerLowpass.lowpass };

            for (int k = 0; k < 2; ++k)
            {
                eqDrum.setLane (2 + k, *carried[k]);
                eqDrum.s1[2 + k] = carried[k]->getState1();
                eqDrum.s2[2 + k] = carried[k]->getState2();
            }
        }
        motor = s.motorNoise;
        drumRing = s.drumDelay.getCursor();
        drumSizeF = static_cast<float> (drumRing.size);
        wind = s.windNoise;
        speedScale = s.inverseSpeedSpan;

        for (int k = 0; k < 4; ++k)
        {
            ring[k] = s.diffusers[(size_t) k].buffer.data();
            ringPosition[k] = s.diffusers[(size_t) k].position;
        }

        reflectionAt = writePosition - 1 - s.reflectionTap;
        while (reflectionAt < 0) reflectionAt += lineLength;
        newestAt = writePosition - 1;
        if (newestAt < 0) newestAt += lineLength;

        lengthI = Ints { lineLength, lineLength, lineLength, lineLength };
        ringI = Ints { drumRing.size, drumRing.size, drumRing.size, drumRing.size };
        lineLanes = Ints { 0, 1 % lineLength, 2 % lineLength, 3 % lineLength };
        ringLanes = Ints { 0, 1 % drumRing.size, 2 % drumRing.size, 3 % drumRing.size };
        lineStep = 4 % lineLength;
        ringStep = 4 % drumRing.size;
    }

    /** The state carried back into the speaker at the block's end. */
    ZW6_STAGE void putBack (RotarySpeaker& s) const noexcept
    {
        s.horn.setMoved (hornSpeedNow, hornTarget, hornPhase, hornIncrement);
        s.drum.setMoved (drumSpeedNow, drumTarget, drumPhase, drumIncrement);
        s.hornWritePosition = writePosition;
        s.feedbackSample = feedback;
        s.reflectionState = reflection;
        s.crossovers = cross;
        s.eqAndDrum = eqDrum;
        s.tubeAndAmbience = tubeAmbience;
        s.cabinetLowpass = cabinetResonances;
        s.drumDopplerLowpass.lowpass.setState (eqDrum.s1[3], eqDrum.s2[3]);
        // The lane of the wind's low-pass did not move while the wind was off.
        if (windOn)
            s.windLowpass.lowpass.setState (eqDrum.s1[2], eqDrum.s2[2]);
        s.motorNoise = motor;
        s.drumDelay.setCursor (drumRing);
        s.windNoise = wind;

        for (size_t k = 0; k < 4; ++k)
            s.diffusers[k].position = ringPosition[k];
    }

    /** One chunk of at most chunkSize samples, in place, stage by stage. */
    ZW6_STAGE void runChunk (float* outL, float* outR, int m) noexcept
    {
        RotaryChunk c;
        const int m4 = (m + 3) & ~3;

        findSlots (c, m, m4);
        turnRotors (c, m, m4);
        takeInput (c, outL, outR, m);
        playMotorNoise (c, m, m4);
        traceCurves (c, m4);
        moveDrumCursor (c, m);
        runSignal (c, m);
        diffuseAmbience (c, m);
        blowWind (c, m, m4);
        sumOutputs (c, outL, outR, m, m4);
    }

    /** Where the horn line is written and read and the drum ring written, for each sample
        and the one after the chunk: short chains of their own. */
    ZW6_STAGE void findSlots (RotaryChunk& c, int m, int m4) noexcept
    {
        Ints reflectionSlots = wrappedIndex (reflectionAt + lineLanes, lengthI);
        Ints newests = wrappedIndex (newestAt + lineLanes, lengthI);
        Ints writes = wrappedIndex ((drumRing.writeIndex - 1) + ringLanes, ringI);

        for (int i = 0; i <= m4; i += 4)
        {
            __builtin_memcpy (c.reflectionIndex + i, &reflectionSlots, sizeof (reflectionSlots));
            __builtin_memcpy (c.newestIndex + i, &newests, sizeof (newests));
            store (c.newestF + i, __builtin_convertvector (newests, Lanes));
            const Ints slots = writes + 1;
            __builtin_memcpy (c.drumWriteAt + i, &slots, sizeof (slots));

            reflectionSlots = wrappedIndex (reflectionSlots + lineStep, lengthI);
            newests = wrappedIndex (newests + lineStep, lengthI);
            writes = wrappedIndex (writes + ringStep, ringI);
        }

        reflectionAt = c.reflectionIndex[m];
        newestAt = c.newestIndex[m];
    }

    /** The rotors, with their stop checks only where one may stop, and the wind noise's
        generator where it is on, a chain of its own beside theirs (a loop of each kind,
        the flags then constants in it). */
    ZW6_STAGE void turnRotors (RotaryChunk& c, int m, int m4) noexcept
    {
        if (hornMayStop || drumMayStop)
            turnRotorsWith (c, m, hornMayStop, drumMayStop, windOn);
        else if (windOn)
            turnRotorsWith (c, m, false, false, true);
        else
            turnRotorsWith (c, m, false, false, false);

        if (! windOn)
        {
            for (int i = 0; i < m4; i += 4)
                store (c.windIn + i, Lanes {});
        }
        for (int i = m; i < m4; ++i)
            c.p[i] = c.q[i] = c.hornSpeed[i] = 0.0f;
    }

    ZW6_STAGE void turnRotorsWith (RotaryChunk& c, int m, bool hornStops, bool drumStops, bool windBlows) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            if (windBlows)
            {
                wind = wind * wind;
                wind -= static_cast<double> (static_cast<long long> (wind));
                c.windIn[i] = static_cast<float> (2.0 * (wind - 0.5));
                wind += 19.0;
            }

            RotaryRotor::Motion::advance (hornSpeedNow, hornTarget, hornPhase, hornIncrement, hornUp, hornDown, hornRate,
                                          hornStops, hornThreshold, hornStopLow, hornStop);
            c.p[i] = hornPhase;
            c.hornSpeed[i] = hornSpeedNow;
            RotaryRotor::Motion::advance (drumSpeedNow, drumTarget, drumPhase, drumIncrement, drumUp, drumDown, drumRate,
                                          drumStops, drumThreshold, drumStopLow, drumStop);
            c.q[i] = drumPhase;
        }
    }

    /** The input's mono half-sums, four at a time where the chunk has them. */
    ZW6_STAGE static void takeInput (RotaryChunk& c, const float* outL, const float* outR, int m) noexcept
    {
        int i = 0;
        for (; i + 4 <= m; i += 4)
            store (c.halfSum + i, (load (outL + i) + load (outR + i)) * 0.5f);
        for (; i < m; ++i)
            c.halfSum[i] = (outL[i] + outR[i]) * 0.5f;
    }

    /** The motor noise, or what it gives once its table has played out (it then stays
        silent until the speed changes, between blocks). */
    ZW6_STAGE void playMotorNoise (RotaryChunk& c, int m, int m4) noexcept
    {
        if (motor.table != nullptr && motor.position < motor.endPosition)
        {
            for (int i = 0; i < m; ++i)
                c.motorOut[i] = motor.next() * motorLevel;
        }
        else
        {
            const Lanes silent = Lanes {} + 0.0f * motorLevel;
            for (int i = 0; i < m4; i += 4)
                store (c.motorOut + i, silent);
        }
    }

    /** What the microphones hear of the horn's angle, the drum's modulation and the drum
        ring's read slots, and the points where the four horn taps read (rotary_math's
        expressions, lane by lane). */
    ZW6_STAGE void traceCurves (RotaryChunk& c, int m4) noexcept
    {
        const Ints drumSizeI = ringI;

        for (int i = 0; i < m4; i += 4)
        {
            const Lanes pv = load (c.p + i), qv = load (c.q + i);
            const Lanes hv = absolute (2.0f * pv - 1.0f);
            const Lanes uv = absolute (2.0f * wrappedLanes (pv - micAngle1) - 1.0f) + 0.15f;
            const Lanes dv = absolute (2.0f * wrappedLanes (pv - micAngle2) - 1.0f);
            const Lanes modv = memphisOn ? Lanes {} : (absolute (2.0f * qv - 1.0f) - 0.5f) * dist4;

            store (c.h + i, hv);
            store (c.u + i, uv);
            store (c.d + i, dv);
            store (c.mod + i, modv);

            // ModulatedDelayLine::stepRing's read offset: the modulation held to
            // -0.5 .. 0.5 (maxps gives -0.5 for a NaN, as the scalar test does), its
            // whole part and fraction.
            {
                const Lanes held = drumHeld (modv);
                const Lanes offset = (held + 0.5f) * drumSizeF;
                const Ints whole = __builtin_convertvector (offset, Ints);
                store (c.drumOffset + i, offset);

                // stepRingAt's read and next slots: after the write slot's step, the
                // whole part on, each brought back into 1 .. size once.
                Ints after;
                __builtin_memcpy (&after, c.drumWriteAt + i + 1, sizeof (after));
                const Ints read = wrappedRingIndex (after + whole, drumSizeI);
                const Ints next = wrappedRingIndex (read + 1, drumSizeI);
                __builtin_memcpy (c.drumReadAt + i, &read, sizeof (read));
                __builtin_memcpy (c.drumNextAt + i, &next, sizeof (next));
                store (c.drumFraction + i, offset - __builtin_convertvector (whole, Lanes));
            }
            store (c.reflectionGain + i, dv * dv + reflections);
            store (c.z + i, 1.0f - 0.045f * dv);

            for (int k = 0; k < 4; ++k)
            {
                c.gainL[i + k] = fifthPower (hv[k]) * dist3 + dist1;
                c.gainR[i + k] = fifthPower (uv[k]) * dist3 + dist1;
            }

            const Lanes fractions[4] = { 0.26f * dv + 0.12f, 0.99f - 0.42f * dv, dop * hv, dop * uv };
            const Lanes newest = load (c.newestF + i);

            for (int k = 0; k < 4; ++k)
            {
                // tapPoint, lane by lane.
                const Lanes wanted = fractions[k] * lengthF;
                const Lanes delay = tapDelay (wanted, lastF);

                Lanes position = newest - delay;
                position = position + (Lanes) ((Ints) (position < Lanes {}) & (Ints) (Lanes {} + lengthF));

                const Ints whole = __builtin_convertvector (position, Ints);
                const Ints ti = wrappedIndex (whole, lengthI);

                __builtin_memcpy (c.tapI[k] + i, &ti, sizeof (ti));
                store (c.tapFrac[k] + i, position - __builtin_convertvector (whole, Lanes));
            }
        }
    }

    /** The ring's cursor after the chunk's last sample, as stepRing leaves it. */
    ZW6_STAGE void moveDrumCursor (const RotaryChunk& c, int m) noexcept
    {
        drumRing.readOffset = c.drumOffset[m - 1];
        drumRing.writeIndex = c.drumWriteAt[m];
        drumRing.readIndex = c.drumReadAt[m - 1];
        drumRing.nextIndex = c.drumNextAt[m - 1];
    }

    /** The signal, in runs in which the horn line does not wrap. Slot 0 is a run of its
        own, so that its copy one past the end is made before the next sample reads it. */
    ZW6_STAGE void runSignal (RotaryChunk& c, int m) noexcept
    {
        float* const drumSlots = drumRing.buffer;

        for (int i = 0; i < m;)
        {
            const int run = writePosition == 0 ? 1 : std::min (m - i, lineLength - writePosition);
            const int end = i + run;
            float* const lineSlot = line + writePosition - i;

            for (; i < end; ++i)
                signalSample (c, i, drumSlots, lineSlot);

            if (writePosition == 0)
                line[lineLength] = line[0];

            writePosition += run;
            if (writePosition >= lineLength)
                writePosition = 0;
        }
    }

    /** Sample i through the crossovers, the drum's ring, the horn's line and the filters
        that feed back or resonate. */
    ZW6_STAGE void signalSample (RotaryChunk& c, int i, float* drumSlots, float* lineSlot) noexcept
    {
        const float a = c.halfSum[i] + feedback;

        // Crossover::high of the horn's and the drum's crossovers, then the horn EQ
        // and the drum's low-pass.
        const Lanes e = cross.high (Lanes { a * hornLevel, a, 0.0f, 0.0f });

        const float g = (a - e[1]) * drumLevel;

        // The drum's ring (stepRingAt with its slots worked out above).
        drumSlots[c.drumWriteAt[i]] = g;
        const float older = drumSlots[c.drumReadAt[i]];
        const float gd = older + (drumSlots[c.drumNextAt[i]] - older) * c.drumFraction[i];

        const Lanes voiced = eqDrum.lowpass (Lanes { e[0], g, c.windIn[i], g - gd });
        const float hh = voiced[0];
        const float db = voiced[1];
        c.windFiltered[i] = voiced[2];
        const float dd = voiced[3];

        // The horn's treble part with its reflections and taps.
        const float v = 0.55f * line[c.reflectionIndex[i]] + hh;
        const float w1 = (readTapAt (line, c.tapI[0], c.tapFrac[0], i) + v + readTapAt (line, c.tapI[1], c.tapFrac[1], i)) * c.reflectionGain[i];

        const float hl = static_cast<float> (c.gainL[i] * (double) (readTapAt (line, c.tapI[2], c.tapFrac[2], i) + v) + (double) w1);

        const float y = reflection - c.z[i] * w1;
        reflection = y * c.z[i] + w1;

        const float hr = static_cast<float> (c.gainR[i] * (double) (readTapAt (line, c.tapI[3], c.tapFrac[3], i) + v) + (double) y);

        lineSlot[i] = v;

        // The drum's bass part.
        const float drumOut = drumDirect * db + 3.0f * dd * c.mod[i];

        const float sum = drumOut + hl + hr;
        const Lanes fed = tubeAmbience.lowpass (Lanes { sum * tube, sum + drumOut, 0.0f, 0.0f });
        feedback = fed[0];

        store (c.resonances + 4 * i, cabinetResonances.lowpass (Lanes { sum, sum, sum, sum }));

        c.ambienceIn[i] = fed[1];
        c.dryIn[i] = a;
        c.drumPart[i] = drumOut;
        c.hornLeft[i] = hl;
        c.hornRight[i] = hr;
    }

    /** The short diffuse ambience: four allpasses one after the other. Each reads the
        slot it wrote a whole ring ago, longer than a chunk, so a ring's samples of a chunk
        do not depend on each other, and run four at a time, all four rings in one loop,
        in segments that end where a ring wraps. */
    ZW6_STAGE void diffuseAmbience (RotaryChunk& c, int m) noexcept
    {
        for (int i = 0; i < m;)
        {
            int segment = m - i;
            for (int k = 0; k < 4; ++k)
                segment = std::min (segment, diffuserLengths[k] - ringPosition[k]);

            float* const slot[4] = { ring[0] + ringPosition[0] - i, ring[1] + ringPosition[1] - i,
                                     ring[2] + ringPosition[2] - i, ring[3] + ringPosition[3] - i };
            const int end = i + segment;
            int j = i;

            for (; j + 4 <= end; j += 4)
            {
                Lanes t = load (c.ambienceIn + j);
                for (float* const at : slot)
                {
                    const Lanes out = load (at + j) - 0.5f * t;
                    store (at + j, t + 0.5f * out);
                    t = out;
                }
                store (c.ambienceIn + j, t);
            }
            for (; j < end; ++j)
            {
                float t = c.ambienceIn[j];
                for (float* const at : slot)
                {
                    const float out = at[j] - 0.5f * t;
                    at[j] = t + 0.5f * out;
                    t = out;
                }
                c.ambienceIn[j] = t;
            }

            for (int k = 0; k < 4; ++k)
            {
                ringPosition[k] += segment;
                if (ringPosition[k] >= diffuserLengths[k])
                    ringPosition[k] = 0;
            }

            i = end;
        }
    }

    /** Wind noise of the horn's mouth, growing with the speed above slow, four samples
        at a time (past m the lanes hold zeros and nothing reads them). */
    ZW6_STAGE void blowWind (RotaryChunk& c, int m, int m4) noexcept
    {
        if (! windOn)
            return;

        for (int i = m; i < m4; ++i)
            c.windFiltered[i] = 0.0f;

        for (int i = 0; i < m4; i += 4)
        {
            const Lanes sp = (load (c.hornSpeed + i) - hornSlowSpeed) * speedScale;
            const Lanes nw = load (c.windFiltered + i) * sp * sp * windLevel * (load (c.d + i) + 0.5f);
            const Lanes nl = nw * load (c.h + i);
            store (c.noiseL + i, nl);
            store (c.noiseR + i, nw - nl);
        }
    }

    /** The outputs' last sums, four samples at a time: the cabinet's resonances summed in
        their order (from 0, as the per-sample path does), the dry leak, the motor noise,
        the drum's and the horn's parts, the ambience and the wind. A chunk's samples past
        m hold zeros and are not stored. */
    ZW6_STAGE void sumOutputs (RotaryChunk& c, float* outL, float* outR, int m, int m4) noexcept
    {
        for (int i = m; i < m4; ++i)
        {
            store (c.resonances + 4 * i, Lanes {});
            c.ambienceIn[i] = c.dryIn[i] = c.drumPart[i] = c.hornLeft[i] = c.hornRight[i] = c.motorOut[i] = 0.0f;
        }

        for (int i = 0; i < m4; i += 4)
        {
            const Lanes s0 = load (c.resonances + 4 * i), s1 = load (c.resonances + 4 * i + 4);
            const Lanes s2 = load (c.resonances + 4 * i + 8), s3 = load (c.resonances + 4 * i + 12);
            const Lanes low01 = __builtin_shufflevector (s0, s1, 0, 4, 1, 5), high01 = __builtin_shufflevector (s0, s1, 2, 6, 3, 7);
            const Lanes low23 = __builtin_shufflevector (s2, s3, 0, 4, 1, 5), high23 = __builtin_shufflevector (s2, s3, 2, 6, 3, 7);

            Lanes cab = Lanes {} + __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
            cab = cab + __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
            cab = cab + __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
            cab = cab + __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
            cab = cabinetLevel * cab + load (c.dryIn + i) * leak;
            cab = cab + load (c.motorOut + i);

            const Lanes drumOut = load (c.drumPart + i);
            const Lanes amb = load (c.ambienceIn + i) * ambienceLevel;
            const Lanes nl = windOn ? load (c.noiseL + i) : Lanes {};
            const Lanes nr = windOn ? load (c.noiseR + i) : Lanes {};
            const Lanes l = cab + drumOut + load (c.hornLeft + i) + amb + nl;
            const Lanes r = cab + drumOut + load (c.hornRight + i) + amb + nr;
            const Lanes sumL = (l - r) + 0.75f * (l + r);
            const Lanes sumR = 0.75f * (l + r) - (l - r);

            if (i + 4 <= m)
            {
                store (outL + i, sumL);
                store (outR + i, sumR);
            }
            else
            {
                for (int k = 0; k < m - i; ++k)
                {
                    outL[i + k] = sumL[k];
                    outR[i + k] = sumR[k];
                }
            }
        }
    }
};

ZW6_WIDE_CLONES void RotarySpeaker::processBlock (float* left, float* right, int n) noexcept
{
    // Settings from other threads join once per block.
    applyPendingChanges();
    BlockRun run (*this);

    for (int start = 0; start < n; start += chunkSize)
        run.runChunk (left + start, right + start, std::min (chunkSize, n - start));

    run.putBack (*this);
}

#undef ZW6_STAGE
