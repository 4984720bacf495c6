// The rotary speaker's block path. Per chunk of samples it first runs what does not
// depend on the signal (the rotors, the microphone and modulation curves, the tap points
// of the horn line, the motor and wind noises), each as its own small loop, then the
// signal loop with only the filters, rings and sums left in it. Every value comes from
// the expression process() uses, in the same order, so the samples are the same to the
// bit; the passes only spare the signal loop's registers and let the plain curves run
// several samples per instruction.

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
}

ZW6_WIDE_CLONES void RotarySpeaker::processBlock (float* left, float* right, int n) noexcept
{
    // Settings from other threads join once per block.
    applyPendingChanges();
    const float micAngle1 = angle1, micAngle2 = angle2;
    const float hornLevel = hornGain, drumLevel = drumGain;
    const float reflections = middleReflections;
    const double dist1 = distance1;
    const double dist3 = distance3;
    const float dop = doppler;
    const bool memphisOn = memphis;
    const float dist4 = distance4;
    const float drumDirect = bassPort + distance2;
    const float tube = tubeFeedback;
    const float cabinetLevel = cabinet, leak = dryLeak;
    const float ambienceLevel = ambience;
    const float motorLevel = motorNoiseLevel;
    const float windLevel = windNoiseLevel;
    const float hornSlowSpeed = hornSlow;

    // The state in locals, so that the compiler keeps it in registers (the stores into
    // the rings could otherwise alias every member), put back at the end.
    // Of the rotors only what moves is carried: their settings stay for the block.
    const RotaryRotor::Motion& hornSet = horn.getMotion();
    const RotaryRotor::Motion& drumSet = drum.getMotion();
    float hornSpeedNow = hornSet.speed, hornTarget = hornSet.target, hornPhase = hornSet.phase, hornIncrement = hornSet.increment;
    float drumSpeedNow = drumSet.speed, drumTarget = drumSet.target, drumPhase = drumSet.phase, drumIncrement = drumSet.increment;
    const float hornUp = hornSet.upStep, hornDown = hornSet.downStep, hornRate = hornSet.rateFactor;
    const float drumUp = drumSet.upStep, drumDown = drumSet.downStep, drumRate = drumSet.rateFactor;
    const bool hornMayStop = hornSet.frontStop && hornSet.mode == 0;
    const bool drumMayStop = drumSet.frontStop && drumSet.mode == 0;
    const float hornThreshold = hornSet.stopThreshold, hornStopLow = hornSet.stopPosition - RotaryRotor::stopWindow, hornStop = hornSet.stopPosition;
    const float drumThreshold = drumSet.stopThreshold, drumStopLow = drumSet.stopPosition - RotaryRotor::stopWindow, drumStop = drumSet.stopPosition;
    float* const line = hornLine.data();
    const int lineLength = hornLineLength;
    const float lengthF = static_cast<float> (lineLength), lastF = static_cast<float> (lineLength - 1);
    int writePosition = hornWritePosition;
    float feedback = feedbackSample, reflection = reflectionState;

    // Filters that take their inputs at the same point of a sample run in lanes of one
    // vector (see the members): the two crossovers, the horn EQ with the drum's low-pass,
    // the tube feedback's low-pass with the ambience's, the four cabinet resonances.
    // Here the horn EQ's vector also carries the wind noise's low-pass (lane 2) and the
    // drum Doppler's (lane 3): their inputs are ready at the same point once the drum's
    // ring has run, and the lanes spare two scalar chains the registers they would hold.
    Crossovers cross = crossovers;
    LowpassLanes eqDrum = eqAndDrum, tubeAmbience = tubeAndAmbience, cabinetResonances = cabinetLowpass;
    const bool windOn = windLevel > 0.0f;
    {
        const ResonantLowpass* const carried[2] = { &windLowpass.lowpass, &drumDopplerLowpass.lowpass };

        for (int k = 0; k < 2; ++k)
        {
            eqDrum.setLane (2 + k, *carried[k]);
            eqDrum.s1[2 + k] = carried[k]->getState1();
            eqDrum.s2[2 + k] = carried[k]->getState2();
        }
    }
    MotorNoisePlayer motor = motorNoise;
    ModulatedDelayLine::Cursor drumRing = drumDelay.getCursor();
    const float drumSizeF = static_cast<float> (drumRing.size);
    double wind = windNoise;
    const float speedScale = inverseSpeedSpan;

    float* const ring[4] = { diffusers[0].buffer.data(), diffusers[1].buffer.data(), diffusers[2].buffer.data(), diffusers[3].buffer.data() };
    int ringPosition[4] = { diffusers[0].position, diffusers[1].position, diffusers[2].position, diffusers[3].position };

    // Where the reflection tap and the newest sample of the horn line stand for the next
    // sample: both move on by one per sample and wrap at the line's end, as the write
    // position does.
    int reflectionAt = writePosition - 1 - reflectionTap;
    while (reflectionAt < 0) reflectionAt += lineLength;
    int newestAt = writePosition - 1;
    if (newestAt < 0) newestAt += lineLength;

    // Those and the drum ring's write slot (less one, so that it too counts from 0) run
    // four samples at a time: the four lanes start k = 0 .. 3 samples on and step by 4,
    // each taken modulo the length, which keeps every sum below twice the length
    // whatever it is.
    const Ints lengthI = { lineLength, lineLength, lineLength, lineLength };
    const Ints ringI = { drumRing.size, drumRing.size, drumRing.size, drumRing.size };
    const Ints lineLanes = { 0, 1 % lineLength, 2 % lineLength, 3 % lineLength };
    const Ints ringLanes = { 0, 1 % drumRing.size, 2 % drumRing.size, 3 % drumRing.size };
    const int lineStep = 4 % lineLength, ringStep = 4 % drumRing.size;

    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const outL = left + start;
        float* const outR = right + start;

        // Passes below work four samples at a time: the arrays reach a multiple of four,
        // their tails filled with zeros, and what lies past m is never read.
        const int m4 = (m + 3) & ~3;

        // The rotors and where the horn line is written and read: short chains of their
        // own, in one loop so that they overlap.
        alignas (16) float p[chunkSize], q[chunkSize], hornSpeed[chunkSize], motorOut[chunkSize];
        // For each sample and the one after the chunk: the reflection tap's slot, the newest
        // sample's, and the drum ring's write slot (the slot after sample i's is where its
        // read offset counts from).
        alignas (16) int reflectionIndex[chunkSize + 4], newestIndex[chunkSize + 4], drumWriteAt[chunkSize + 4];
        alignas (16) float newestF[chunkSize + 4];
        {
            Ints reflectionSlots = wrappedIndex (reflectionAt + lineLanes, lengthI);
            Ints newests = wrappedIndex (newestAt + lineLanes, lengthI);
            Ints writes = wrappedIndex ((drumRing.writeIndex - 1) + ringLanes, ringI);

            for (int i = 0; i <= m4; i += 4)
            {
                __builtin_memcpy (reflectionIndex + i, &reflectionSlots, sizeof (reflectionSlots));
                __builtin_memcpy (newestIndex + i, &newests, sizeof (newests));
                store (newestF + i, __builtin_convertvector (newests, Lanes));
                const Ints slots = writes + 1;
                __builtin_memcpy (drumWriteAt + i, &slots, sizeof (slots));

                reflectionSlots = wrappedIndex (reflectionSlots + lineStep, lengthI);
                newests = wrappedIndex (newests + lineStep, lengthI);
                writes = wrappedIndex (writes + ringStep, ringI);
            }

            reflectionAt = reflectionIndex[m];
            newestAt = newestIndex[m];
        }

        // The rotors, with their stop checks only where one may stop, and the wind noise's
        // generator where it is on, a chain of its own beside theirs (a loop of each kind,
        // the flags then constants in it; the lane of the wind's low-pass does not move
        // while it is off, see the block's end).
        alignas (16) float windIn[chunkSize];
        auto turnRotors = [&] (bool hornStops, bool drumStops, bool windBlows) __attribute__ ((always_inline))
        {
            for (int i = 0; i < m; ++i)
            {
                if (windBlows)
                {
                    wind = wind * wind;
                    wind -= static_cast<double> (static_cast<long long> (wind));
                    windIn[i] = static_cast<float> (2.0 * (wind - 0.5));
                    wind += 19.0;
                }

                RotaryRotor::Motion::advance (hornSpeedNow, hornTarget, hornPhase, hornIncrement, hornUp, hornDown, hornRate,
                                              hornStops, hornThreshold, hornStopLow, hornStop);
                p[i] = hornPhase;
                hornSpeed[i] = hornSpeedNow;
                RotaryRotor::Motion::advance (drumSpeedNow, drumTarget, drumPhase, drumIncrement, drumUp, drumDown, drumRate,
                                              drumStops, drumThreshold, drumStopLow, drumStop);
                q[i] = drumPhase;
            }
        };

        if (hornMayStop || drumMayStop)
            turnRotors (hornMayStop, drumMayStop, windOn);
        else if (windOn)
            turnRotors (false, false, true);
        else
            turnRotors (false, false, false);

        if (! windOn)
        {
            for (int i = 0; i < m4; i += 4)
                store (windIn + i, Lanes {});
        }
        for (int i = m; i < m4; ++i)
            p[i] = q[i] = hornSpeed[i] = 0.0f;

        // The input's mono half-sums, four at a time where the chunk has them.
        alignas (16) float halfSum[chunkSize];
        {
            int i = 0;
            for (; i + 4 <= m; i += 4)
                store (halfSum + i, (load (outL + i) + load (outR + i)) * 0.5f);
            for (; i < m; ++i)
                halfSum[i] = (outL[i] + outR[i]) * 0.5f;
        }

        // The motor noise, or what it gives once its table has played out (it then stays
        // silent until the speed changes, between blocks).
        if (motor.table != nullptr && motor.position < motor.endPosition)
        {
            for (int i = 0; i < m; ++i)
                motorOut[i] = motor.next() * motorLevel;
        }
        else
        {
            const Lanes silent = Lanes {} + 0.0f * motorLevel;
            for (int i = 0; i < m4; i += 4)
                store (motorOut + i, silent);
        }

        // What the microphones hear of the horn's angle, the drum's modulation, and the
        // points where the four horn taps read (rotary_math's expressions, lane by lane).
        alignas (16) float h[chunkSize], u[chunkSize], d[chunkSize], mod[chunkSize], reflectionGain[chunkSize], z[chunkSize];
        alignas (16) int drumReadAt[chunkSize], drumNextAt[chunkSize];
        alignas (16) float drumFraction[chunkSize], drumOffset[chunkSize];
        alignas (16) double gainL[chunkSize], gainR[chunkSize];
        alignas (16) int tapI[4][chunkSize];
        alignas (16) float tapFrac[4][chunkSize];
        {
            const Ints drumSizeI = ringI;

            for (int i = 0; i < m4; i += 4)
            {
                const Lanes pv = load (p + i), qv = load (q + i);
                const Lanes hv = absolute (2.0f * pv - 1.0f);
                const Lanes uv = absolute (2.0f * wrappedLanes (pv - micAngle1) - 1.0f) + 0.15f;
                const Lanes dv = absolute (2.0f * wrappedLanes (pv - micAngle2) - 1.0f);
                const Lanes modv = memphisOn ? Lanes {} : (absolute (2.0f * qv - 1.0f) - 0.5f) * dist4;

                store (h + i, hv);
                store (u + i, uv);
                store (d + i, dv);
                store (mod + i, modv);

                // ModulatedDelayLine::stepRing's read offset: the modulation held to
                // -0.5 .. 0.5 (maxps gives -0.5 for a NaN, as the scalar test does), its
                // whole part and fraction.
                {
                    const Lanes held = drumHeld (modv);
                    const Lanes offset = (held + 0.5f) * drumSizeF;
                    const Ints whole = __builtin_convertvector (offset, Ints);
                    store (drumOffset + i, offset);

                    // stepRingAt's read and next slots: after the write slot's step, the
                    // whole part on, each brought back into 1 .. size once.
                    Ints after;
                    __builtin_memcpy (&after, drumWriteAt + i + 1, sizeof (after));
                    const Ints read = wrappedRingIndex (after + whole, drumSizeI);
                    const Ints next = wrappedRingIndex (read + 1, drumSizeI);
                    __builtin_memcpy (drumReadAt + i, &read, sizeof (read));
                    __builtin_memcpy (drumNextAt + i, &next, sizeof (next));
                    store (drumFraction + i, offset - __builtin_convertvector (whole, Lanes));
                }
                store (reflectionGain + i, dv * dv + reflections);
                store (z + i, 1.0f - 0.045f * dv);

                for (int k = 0; k < 4; ++k)
                {
                    gainL[i + k] = fifthPower (hv[k]) * dist3 + dist1;
                    gainR[i + k] = fifthPower (uv[k]) * dist3 + dist1;
                }

                const Lanes fractions[4] = { 0.26f * dv + 0.12f, 0.99f - 0.42f * dv, dop * hv, dop * uv };
                const Lanes newest = load (newestF + i);

                for (int k = 0; k < 4; ++k)
                {
                    // tapPoint, lane by lane.
                    const Lanes wanted = fractions[k] * lengthF;
                    const Lanes delay = tapDelay (wanted, lastF);

                    Lanes position = newest - delay;
                    position = position + (Lanes) ((Ints) (position < Lanes {}) & (Ints) (Lanes {} + lengthF));

                    const Ints whole = __builtin_convertvector (position, Ints);
                    const Ints ti = wrappedIndex (whole, lengthI);

                    __builtin_memcpy (tapI[k] + i, &ti, sizeof (ti));
                    store (tapFrac[k] + i, position - __builtin_convertvector (whole, Lanes));
                }
            }
        }

        // The second neighbour of a tap is the slot after its first: the line keeps a copy
        // of slot 0 one past its end.
        auto readTapAt = [line] (const int* ti, const float* tf, int i)
        {
            return readTap (line, { ti[i], ti[i] + 1, tf[i] });
        };

        // The ring's cursor after the chunk's last sample, as stepRing leaves it.
        drumRing.readOffset = drumOffset[m - 1];
        drumRing.writeIndex = drumWriteAt[m];
        drumRing.readIndex = drumReadAt[m - 1];
        drumRing.nextIndex = drumNextAt[m - 1];
        float* const drumSlots = drumRing.buffer;

        // What the outputs take before the ambience and the wind noise join them, the
        // ambience's input, and the wind noise: the ambience runs in a pass of its own
        // below, the outputs' last sums after it.
        // The cabinet's four resonances of each sample side by side, summed in the last pass
        // with the parts of the outputs they join there.
        alignas (16) float ambienceIn[chunkSize], noiseL[chunkSize], noiseR[chunkSize];
        alignas (16) float windFiltered[chunkSize];
        alignas (16) float resonances[4 * chunkSize], dryIn[chunkSize], drumPart[chunkSize], hornLeft[chunkSize], hornRight[chunkSize];

        // The signal, in runs in which the horn line does not wrap. Slot 0 is a run of its
        // own, so that its copy one past the end is made before the next sample reads it.
        for (int i = 0; i < m;)
        {
            const int run = writePosition == 0 ? 1 : std::min (m - i, lineLength - writePosition);
            const int end = i + run;
            float* const lineSlot = line + writePosition - i;

            for (; i < end; ++i)
            {
                const float a = halfSum[i] + feedback;

                // Crossover::high of the horn's and the drum's crossovers, then the horn EQ
                // and the drum's low-pass.
                const Lanes e = cross.high (Lanes { a * hornLevel, a, 0.0f, 0.0f });

                const float g = (a - e[1]) * drumLevel;

                // The drum's ring (stepRingAt with its slots worked out above).
                drumSlots[drumWriteAt[i]] = g;
                const float older = drumSlots[drumReadAt[i]];
                const float gd = older + (drumSlots[drumNextAt[i]] - older) * drumFraction[i];

                const Lanes voiced = eqDrum.lowpass (Lanes { e[0], g, windIn[i], g - gd });
                const float hh = voiced[0];
                const float db = voiced[1];
                windFiltered[i] = voiced[2];
                const float dd = voiced[3];

                // The horn's treble part with its reflections and taps.
                const float v = 0.55f * line[reflectionIndex[i]] + hh;
                const float w1 = (readTapAt (tapI[0], tapFrac[0], i) + v + readTapAt (tapI[1], tapFrac[1], i)) * reflectionGain[i];

                const float hl = static_cast<float> (gainL[i] * (double) (readTapAt (tapI[2], tapFrac[2], i) + v) + (double) w1);

                const float y = reflection - z[i] * w1;
                reflection = y * z[i] + w1;

                const float hr = static_cast<float> (gainR[i] * (double) (readTapAt (tapI[3], tapFrac[3], i) + v) + (double) y);

                lineSlot[i] = v;

                // The drum's bass part.
                const float drumOut = drumDirect * db + 3.0f * dd * mod[i];

                const float sum = drumOut + hl + hr;
                const Lanes fed = tubeAmbience.lowpass (Lanes { sum * tube, sum + drumOut, 0.0f, 0.0f });
                feedback = fed[0];

                store (resonances + 4 * i, cabinetResonances.lowpass (Lanes { sum, sum, sum, sum }));

                ambienceIn[i] = fed[1];
                dryIn[i] = a;
                drumPart[i] = drumOut;
                hornLeft[i] = hl;
                hornRight[i] = hr;
            }

            if (writePosition == 0)
                line[lineLength] = line[0];

            writePosition += run;
            if (writePosition >= lineLength)
                writePosition = 0;
        }

        // The short diffuse ambience: four allpasses one after the other. Each reads the
        // slot it wrote a whole ring ago, longer than a chunk, so a ring's samples of a chunk
        // do not depend on each other, and run four at a time, all four rings in one loop,
        // in segments that end where a ring wraps.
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
                Lanes t = load (ambienceIn + j);
                for (float* const at : slot)
                {
                    const Lanes out = load (at + j) - 0.5f * t;
                    store (at + j, t + 0.5f * out);
                    t = out;
                }
                store (ambienceIn + j, t);
            }
            for (; j < end; ++j)
            {
                float t = ambienceIn[j];
                for (float* const at : slot)
                {
                    const float out = at[j] - 0.5f * t;
                    at[j] = t + 0.5f * out;
                    t = out;
                }
                ambienceIn[j] = t;
            }

            for (int k = 0; k < 4; ++k)
            {
                ringPosition[k] += segment;
                if (ringPosition[k] >= diffuserLengths[k])
                    ringPosition[k] = 0;
            }

            i = end;
        }

        // Wind noise of the horn's mouth, growing with the speed above slow, four samples
        // at a time (past m the lanes hold zeros and nothing reads them).
        if (windOn)
        {
            for (int i = m; i < m4; ++i)
                windFiltered[i] = 0.0f;

            for (int i = 0; i < m4; i += 4)
            {
                const Lanes sp = (load (hornSpeed + i) - hornSlowSpeed) * speedScale;
                const Lanes nw = load (windFiltered + i) * sp * sp * windLevel * (load (d + i) + 0.5f);
                const Lanes nl = nw * load (h + i);
                store (noiseL + i, nl);
                store (noiseR + i, nw - nl);
            }
        }

        // The outputs' last sums, four samples at a time: the cabinet's resonances summed
        // in their order (from 0, as the per-sample path does), the dry leak, the motor
        // noise, the drum's and the horn's parts, the ambience and the wind. A chunk's
        // samples past m hold zeros and are not stored.
        for (int i = m; i < m4; ++i)
        {
            store (resonances + 4 * i, Lanes {});
            ambienceIn[i] = dryIn[i] = drumPart[i] = hornLeft[i] = hornRight[i] = motorOut[i] = 0.0f;
        }

        for (int i = 0; i < m4; i += 4)
        {
            const Lanes s0 = load (resonances + 4 * i), s1 = load (resonances + 4 * i + 4);
            const Lanes s2 = load (resonances + 4 * i + 8), s3 = load (resonances + 4 * i + 12);
            const Lanes low01 = __builtin_shufflevector (s0, s1, 0, 4, 1, 5), high01 = __builtin_shufflevector (s0, s1, 2, 6, 3, 7);
            const Lanes low23 = __builtin_shufflevector (s2, s3, 0, 4, 1, 5), high23 = __builtin_shufflevector (s2, s3, 2, 6, 3, 7);

            Lanes cab = Lanes {} + __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
            cab = cab + __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
            cab = cab + __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
            cab = cab + __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
            cab = cabinetLevel * cab + load (dryIn + i) * leak;
            cab = cab + load (motorOut + i);

            const Lanes drumOut = load (drumPart + i);
            const Lanes amb = load (ambienceIn + i) * ambienceLevel;
            const Lanes nl = windOn ? load (noiseL + i) : Lanes {};
            const Lanes nr = windOn ? load (noiseR + i) : Lanes {};
            const Lanes l = cab + drumOut + load (hornLeft + i) + amb + nl;
            const Lanes r = cab + drumOut + load (hornRight + i) + amb + nr;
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

    horn.setMoved (hornSpeedNow, hornTarget, hornPhase, hornIncrement);
    drum.setMoved (drumSpeedNow, drumTarget, drumPhase, drumIncrement);
    hornWritePosition = writePosition;
    feedbackSample = feedback;
    reflectionState = reflection;
    crossovers = cross;
    eqAndDrum = eqDrum;
    tubeAndAmbience = tubeAmbience;
    cabinetLowpass = cabinetResonances;
    drumDopplerLowpass.lowpass.setState (eqDrum.s1[3], eqDrum.s2[3]);
    if (windOn)
        windLowpass.lowpass.setState (eqDrum.s1[2], eqDrum.s2[2]);
    motorNoise = motor;
    drumDelay.setCursor (drumRing);
    windNoise = wind;

    for (size_t k = 0; k < 4; ++k)
        diffusers[k].position = ringPosition[k];
}
