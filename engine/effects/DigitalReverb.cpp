#include "engine/effects/DigitalReverb.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float pi = 3.14159265358979f;

    int atLeastOne (double samples) { return std::max (1, static_cast<int> (samples)); }

    float clampUnit (float x) { return std::clamp (x, 0.0f, 1.0f); }

    // Loop allpass maxima (seconds, before the factor 3.25) and loop delays, per branch.
    constexpr float allpassSeconds[4][2] = { { 0.0381f, 0.0534f }, { 0.044f, 0.0409f },
                                             { 0.0482f, 0.0604f }, { 0.0388f, 0.0421f } };
    constexpr float loopSeconds[4] = { 0.1086f, 0.0898f, 0.1213f, 0.1356f };
    constexpr float diffuserSeconds[4] = { 0.0047f, 0.0068f, 0.0101f, 0.0136f };
}

//==============================================================================
DigitalReverb::ModulationOscillator::ModulationOscillator (float sampleRate, float depth, float hz)
    : rateFactor (1.0f / sampleRate),
      tableScale (static_cast<float> (tableSize) / pi),
      tableStep (pi / static_cast<float> (tableSize)),
      increment (hz * pi / sampleRate)
{
    for (int i = 0; i < tableSize; ++i)
        table[(size_t) i] = 0.5f + depth * std::sin (static_cast<float> (i) * pi / static_cast<float> (tableSize));

    table[tableSize] = table[0];
}

float DigitalReverb::ModulationOscillator::read (float at) const noexcept
{
    const float index = std::clamp (at * tableScale, 0.0f, static_cast<float> (tableSize));

    // An index of exactly tableSize interpolates from the last entry toward the guard
    // entry instead of reading past the end.
    const int i = std::min (static_cast<int> (index), tableSize - 1);
    const float frac = index - static_cast<float> (i);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * frac;
}

float DigitalReverb::ModulationOscillator::step() noexcept
{
    phase += increment;

    if (phase > pi)
        phase -= pi;

    return read (phase);
}

//==============================================================================
DigitalReverb::Ring::Ring (int capacityToUse)
    : capacity (std::max (1, capacityToUse)),
      length (capacity),
      buffer (static_cast<size_t> (capacity) + 1, 0.0f)
{
}

void DigitalReverb::Ring::setLength (int newLength) noexcept
{
    length = std::clamp (newLength, 1, capacity);

    if (position >= length)
        position = 0;
}

void DigitalReverb::Ring::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

float DigitalReverb::Allpass::step (float x, float g) noexcept
{
    const float y = buffer[(size_t) position] - g * x;
    buffer[(size_t) position] = x + g * y;

    if (++position >= length)
        position = 0;

    return y;
}

float DigitalReverb::DelayRing::readAt (float fraction) const noexcept
{
    const float l = static_cast<float> (length);
    const float r = l - l * fraction;
    const int i = std::clamp (static_cast<int> (r), 0, length - 1);

    int j = position + i;
    if (j >= length) j -= length;

    int k = j + 1;
    if (k >= length) k -= length;

    return buffer[(size_t) j] + (buffer[(size_t) k] - buffer[(size_t) j]) * (r - static_cast<float> (i));
}

void DigitalReverb::DelayRing::write (float x) noexcept
{
    buffer[(size_t) position] = x;

    if (++position >= length)
        position = 0;
}

float DigitalReverb::StateVariable::step (float x) noexcept
{
    const float c = coefficient.load (std::memory_order_relaxed);
    low = low + c * band;
    high = x - low - band;
    band = band + c * high;
    return x;
}

//==============================================================================
DigitalReverb::DigitalReverb (float rate)
    : sampleRate (rate),
      rateFactor (rate / 4.0f),
      oscillatorA (rate, 0.0035f, 1.3f),
      oscillatorB (rate, 0.003f, 1.8f),
      preDelay (atLeastOne (0.25 * rate)),
      diffusers { Allpass (atLeastOne (rate * diffuserSeconds[0])), Allpass (atLeastOne (rate * diffuserSeconds[1])),
                  Allpass (atLeastOne (rate * diffuserSeconds[2])), Allpass (atLeastOne (rate * diffuserSeconds[3])) },
      branches { Branch (atLeastOne (rate * allpassSeconds[0][0] * 3.25f), atLeastOne (rate * allpassSeconds[0][1] * 3.25f), atLeastOne (rate * loopSeconds[0])),
                 Branch (atLeastOne (rate * allpassSeconds[1][0] * 3.25f), atLeastOne (rate * allpassSeconds[1][1] * 3.25f), atLeastOne (rate * loopSeconds[1])),
                 Branch (atLeastOne (rate * allpassSeconds[2][0] * 3.25f), atLeastOne (rate * allpassSeconds[2][1] * 3.25f), atLeastOne (rate * loopSeconds[2])),
                 Branch (atLeastOne (rate * allpassSeconds[3][0] * 3.25f), atLeastOne (rate * allpassSeconds[3][1] * 3.25f), atLeastOne (rate * loopSeconds[3])) }
{
    setDiffusion (0.7f);
    setPreDelay (0.2f);
    setRoomSize (0.5f);
    applyPendingLengths();

    inputHighPass.coefficient.store (0.01f, std::memory_order_relaxed);
    inputLowPass.coefficient.store (0.7f, std::memory_order_relaxed);
}

int DigitalReverb::getLoopAllpassMaximum (int branch, int which) const noexcept
{
    auto& b = branches[(size_t) branch];
    return which == 0 ? b.allpass1.capacity : b.allpass2.capacity;
}

int DigitalReverb::getLoopAllpassLength (int branch, int which) const noexcept
{
    auto& b = branches[(size_t) branch];
    return which == 0 ? b.allpass1.length : b.allpass2.length;
}

void DigitalReverb::setLevel (float x)  { level.store (x, std::memory_order_relaxed); }
void DigitalReverb::setDecay (float x)  { decay.store (x, std::memory_order_relaxed); }

void DigitalReverb::setDamping (float x)
{
    const float b = 0.95f * x;
    dampB.store (b, std::memory_order_relaxed);
    dampA.store (1.0f - b, std::memory_order_relaxed);
}

void DigitalReverb::setDiffusion (float x)
{
    const float d = 0.7f * std::sqrt (std::max (0.0f, x)) + 0.01f;
    inputDiffusion.store (d, std::memory_order_relaxed);
    loopDiffusion.store (d + 0.1f, std::memory_order_relaxed);
}

void DigitalReverb::setPreDelay (float x)
{
    if (! std::isfinite (x))
        return;

    x = clampUnit (x);
    requestedPreDelayLength.store (static_cast<int> (static_cast<float> (preDelay.capacity) * (0.99f * x * x + 0.01f)),
                                   std::memory_order_relaxed);
}

void DigitalReverb::setRoomSize (float x)
{
    if (! std::isfinite (x))
        return;

    x = clampUnit (x);
    requestedRoomScale.store (0.92f * x * x + 0.08f, std::memory_order_relaxed);
}

void DigitalReverb::setHighPassCoefficient (float c) { inputHighPass.coefficient.store (c, std::memory_order_relaxed); }
void DigitalReverb::setLowPassCoefficient (float c)  { inputLowPass.coefficient.store (c, std::memory_order_relaxed); }

void DigitalReverb::applyRoomScale (float scale) noexcept
{
    appliedRoomScale = scale;

    for (auto& b : branches)
    {
        for (Allpass* a : { &b.allpass1, &b.allpass2 })
        {
            a->setLength (static_cast<int> (static_cast<float> (a->capacity) * scale));
            a->clear();
        }
    }
}

void DigitalReverb::applyPendingLengths() noexcept
{
    const int wantedPreDelay = requestedPreDelayLength.load (std::memory_order_relaxed);

    if (wantedPreDelay != preDelay.length)
        preDelay.setLength (wantedPreDelay);

    const float wantedScale = requestedRoomScale.load (std::memory_order_relaxed);

    if (wantedScale != appliedRoomScale)
        applyRoomScale (wantedScale);
}

void DigitalReverb::reset() noexcept
{
    applyPendingLengths();

    preDelay.clear();

    for (auto& d : diffusers)
        d.clear();

    for (auto& b : branches)
    {
        b.allpass1.clear();
        b.allpass2.clear();
        b.loopLine.clear();
        b.damping = 0.0f;
    }

    for (auto* f : { &inputHighPass, &inputLowPass })
        f->low = f->band = f->high = 0.0f;
}

float DigitalReverb::runBranch (Branch& branch, const DelayRing& source, float modulation, float input,
                                float decayNow, float loopG, float a, float b) noexcept
{
    float x = source.readAt (modulation) * decayNow + input;
    x = branch.allpass1.step (x, loopG);
    x = branch.allpass2.step (x, loopG);
    branch.damping = a * x + b * branch.damping;
    branch.loopLine.write (branch.damping);
    return branch.damping;
}

inline void DigitalReverb::processOne (float& left, float& right) noexcept
{

    const float ma1 = oscillatorA.step();
    float shifted = oscillatorA.phase - 0.25f;
    const float ma2 = oscillatorA.read (shifted < 0.0f ? shifted + pi : shifted);

    const float mb1 = oscillatorB.step();
    shifted = oscillatorB.phase - 0.25f;
    const float mb2 = oscillatorB.read (shifted < 0.0f ? shifted + pi : shifted);

    // Band-limit the sum: the high output of the high-pass, then the low-pass's low output.
    inputHighPass.step (left + right);
    inputLowPass.step (inputHighPass.high);
    float x = inputLowPass.low + 1.0e-8f;

    // Pre-delay: write, advance, then read the oldest sample at the new position.
    preDelay.buffer[(size_t) preDelay.position] = x;
    if (++preDelay.position >= preDelay.length)
        preDelay.position = 0;
    x = preDelay.buffer[(size_t) preDelay.position];

    const float g = inputDiffusion.load (std::memory_order_relaxed);

    for (auto& d : diffusers)
        x = d.step (x, g);

    const float decayNow = decay.load (std::memory_order_relaxed);
    const float loopG = loopDiffusion.load (std::memory_order_relaxed);
    const float a = dampA.load (std::memory_order_relaxed);
    const float b = dampB.load (std::memory_order_relaxed);

    const float y1 = runBranch (branches[0], branches[3].loopLine, ma1, x, decayNow, loopG, a, b);
    runBranch (branches[1], branches[0].loopLine, ma2, x, decayNow, loopG, a, b);
    const float y3 = runBranch (branches[2], branches[1].loopLine, mb1, x, decayNow, loopG, a, b);
    runBranch (branches[3], branches[2].loopLine, mb2, x, decayNow, loopG, a, b);

    const float wet = level.load (std::memory_order_relaxed);
    left += wet * y1;
    right += wet * y3;
}

void DigitalReverb::process (float& left, float& right) noexcept
{
    applyPendingLengths();
    processOne (left, right);
}

namespace
{
    /** A ring's state as plain values for a loop: the buffer, its length and position. */
    struct RingCursor
    {
        float* buffer;
        int length;
        int position;

        /** As DigitalReverb's Allpass::step. */
        float allpass (float x, float g) noexcept
        {
            const float y = buffer[position] - g * x;
            buffer[position] = x + g * y;

            if (++position >= length)
                position = 0;

            return y;
        }

        /** As DelayRing::readAt, with the ring's position given. */
        float readAt (int at, float fraction) const noexcept
        {
            const float l = static_cast<float> (length);
            const float r = l - l * fraction;
            const int i = std::clamp (static_cast<int> (r), 0, length - 1);

            int j = at + i;
            if (j >= length) j -= length;

            int k = j + 1;
            if (k >= length) k -= length;

            return buffer[j] + (buffer[k] - buffer[j]) * (r - static_cast<float> (i));
        }

        /** As DelayRing::write. */
        void write (float x) noexcept
        {
            buffer[position] = x;

            if (++position >= length)
                position = 0;
        }
    };
}

namespace
{
    using float_lanes::Lanes;
    using float_lanes::Ints;

    /** The four modulation values of m samples, as processOne takes them: per sample
        each oscillator steps, then is read at its phase (lanes 0 and 2) and a quarter
        behind it (lanes 1 and 3), ModulationOscillator::read in each lane. */
    void modulationInLanes (DigitalReverb::ModulationOscillator& oscA, DigitalReverb::ModulationOscillator& oscB,
                            Lanes* modulation, int m) noexcept
    {
        using Osc = DigitalReverb::ModulationOscillator;
        const float* const tables[4] = { oscA.table.data(), oscA.table.data(), oscB.table.data(), oscB.table.data() };
        const Lanes scale { oscA.tableScale, oscA.tableScale, oscB.tableScale, oscB.tableScale };
        const Lanes top = Lanes {} + static_cast<float> (Osc::tableSize);
        const Ints lastEntry = Ints {} + (Osc::tableSize - 1);
        const Ints shiftedLane { 0, -1, 0, -1 };

        float phaseA = oscA.phase, phaseB = oscB.phase;

        for (int i = 0; i < m; ++i)
        {
            // ModulationOscillator::step's phase advance.
            phaseA += oscA.increment;
            if (phaseA > pi)
                phaseA -= pi;

            phaseB += oscB.increment;
            if (phaseB > pi)
                phaseB -= pi;

            Lanes at { phaseA, phaseA - 0.25f, phaseB, phaseB - 0.25f };
            at = ((Ints) (at < Lanes {}) & shiftedLane) != Ints {} ? at + pi : at;

            // read(): std::clamp of the index, std::min of its whole part, interpolation.
            Lanes index = at * scale;
            index = index < Lanes {} ? Lanes {} : index;
            index = top < index ? top : index;
            Ints whole = __builtin_convertvector (index, Ints);
            whole = lastEntry < whole ? lastEntry : whole;
            const Lanes frac = index - __builtin_convertvector (whole, Lanes);

            const Lanes here { tables[0][whole[0]], tables[1][whole[1]], tables[2][whole[2]], tables[3][whole[3]] };
            const Lanes next { tables[0][whole[0] + 1], tables[1][whole[1] + 1], tables[2][whole[2] + 1], tables[3][whole[3] + 1] };
            modulation[i] = here + (next - here) * frac;
        }

        oscA.phase = phaseA;
        oscB.phase = phaseB;
    }
}

void DigitalReverb::processBlock (float* left, float* right, int n) noexcept
{
    // Settings from other threads join once per block.
    applyPendingLengths();

    constexpr auto relaxed = std::memory_order_relaxed;
    const float g = inputDiffusion.load (relaxed);
    const float decayNow = decay.load (relaxed);
    const float loopG = loopDiffusion.load (relaxed);
    const float a = dampA.load (relaxed);
    const float b = dampB.load (relaxed);
    const float wet = level.load (relaxed);
    const float highPassC = inputHighPass.coefficient.load (relaxed);
    const float lowPassC = inputLowPass.coefficient.load (relaxed);

    // The oscillators run a chunk ahead (their four reads of a sample in lanes); the rest
    // runs sample by sample in one loop, in processOne's order, so that the input
    // filters' chain of one sample overlaps the branches' work of the others. Every value
    // comes from the same expression, in the same order, as in processOne.
    //
    // The four branches run in the lanes of one vector, branch k in lane k. In processOne
    // branch k (k > 0) reads the loop line of branch k - 1 after that branch has written
    // it in the same sample, and branch 0 reads line 3 before branch 3 writes it. The reads
    // land about half a line behind the position (the modulation stays within
    // 0.5 .. 0.504), never on the slot written in the sample, so all four reads can come
    // first, from the positions each line has when its reader runs.
    constexpr int chunkSize = 64;

    float hpLow = inputHighPass.low, hpBand = inputHighPass.band, hpHigh = inputHighPass.high;
    float lpLow = inputLowPass.low, lpBand = inputLowPass.band, lpHigh = inputLowPass.high;

    float* const preRing = preDelay.buffer.data();
    const int preLength = preDelay.length;
    int prePosition = preDelay.position;

    RingCursor diffuser[numDiffusers], first[numBranches], second[numBranches], loop[numBranches];
    for (size_t k = 0; k < numDiffusers; ++k)
        diffuser[k] = { diffusers[k].buffer.data(), diffusers[k].length, diffusers[k].position };

    Lanes state {};
    for (size_t k = 0; k < numBranches; ++k)
    {
        auto& branch = branches[k];
        first[k] = { branch.allpass1.buffer.data(), branch.allpass1.length, branch.allpass1.position };
        second[k] = { branch.allpass2.buffer.data(), branch.allpass2.length, branch.allpass2.position };
        loop[k] = { branch.loopLine.buffer.data(), branch.loopLine.length, branch.loopLine.position };
        state[k] = branch.damping;
    }

    const Ints sourceLength { loop[3].length, loop[0].length, loop[1].length, loop[2].length };
    const Ints lastIndex = sourceLength - 1;
    const Lanes sourceLengthF = __builtin_convertvector (sourceLength, Lanes);
    const float* const source[4] = { loop[3].buffer, loop[0].buffer, loop[1].buffer, loop[2].buffer };
    const Ints zero {};

    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l = left + start;
        float* const r = right + start;
        Lanes modulation[chunkSize];
        modulationInLanes (oscillatorA, oscillatorB, modulation, m);

        for (int i = 0; i < m;)
        {
            // A run in which no diffuser or branch ring reaches its end, so no position
            // wraps inside it.
            int run = m - i;
            for (const auto& c : diffuser)
                run = std::min (run, c.length - c.position);
            for (int lane = 0; lane < 4; ++lane)
                for (const RingCursor* c : { first + lane, second + lane, loop + lane })
                    run = std::min (run, c->length - c->position);

            float* const smear[numDiffusers] = { diffuser[0].buffer + diffuser[0].position, diffuser[1].buffer + diffuser[1].position,
                                                 diffuser[2].buffer + diffuser[2].position, diffuser[3].buffer + diffuser[3].position };
            float* const ring1[4] = { first[0].buffer + first[0].position, first[1].buffer + first[1].position,
                                      first[2].buffer + first[2].position, first[3].buffer + first[3].position };
            float* const ring2[4] = { second[0].buffer + second[0].position, second[1].buffer + second[1].position,
                                      second[2].buffer + second[2].position, second[3].buffer + second[3].position };
            float* const out[4] = { loop[0].buffer + loop[0].position, loop[1].buffer + loop[1].position,
                                    loop[2].buffer + loop[2].position, loop[3].buffer + loop[3].position };

            // Where each source line stands when its reader runs: line 3 before its write
            // in the sample, lines 0 .. 2 one step on after theirs. That step may land on
            // the line's length instead of wrapping to 0: j below wraps it the same way.
            const Ints atStart { loop[3].position, loop[0].position + 1, loop[1].position + 1, loop[2].position + 1 };

            for (int t = 0; t < run; ++t)
            {
                const int s = i + t;

                // StateVariable::step of the high-pass on the sum, then of the low-pass on
                // the high-pass's high output.
                const float in = l[s] + r[s];
                hpLow = hpLow + highPassC * hpBand;
                hpHigh = in - hpLow - hpBand;
                hpBand = hpBand + highPassC * hpHigh;

                lpLow = lpLow + lowPassC * lpBand;
                lpHigh = hpHigh - lpLow - lpBand;
                lpBand = lpBand + lowPassC * lpHigh;

                // Pre-delay: write, advance, then read the oldest sample at the new position.
                preRing[prePosition] = lpLow + 1.0e-8f;
                if (++prePosition >= preLength)
                    prePosition = 0;
                float x = preRing[prePosition];

                // The four input diffusers (Allpass::step).
                for (float* const ring : smear)
                {
                    const float y = ring[t] - g * x;
                    ring[t] = x + g * y;
                    x = y;
                }

                // DelayRing::readAt in each lane.
                const Lanes fraction = modulation[s];
                const Lanes wanted = sourceLengthF - sourceLengthF * fraction;
                Ints whole = __builtin_convertvector (wanted, Ints);
                whole = whole < zero ? zero : whole;
                whole = lastIndex < whole ? lastIndex : whole;

                Ints j = atStart + t + whole;
                j = j >= sourceLength ? j - sourceLength : j;
                Ints k = j + 1;
                k = k >= sourceLength ? k - sourceLength : k;

                const Lanes older { source[0][j[0]], source[1][j[1]], source[2][j[2]], source[3][j[3]] };
                const Lanes newer { source[0][k[0]], source[1][k[1]], source[2][k[2]], source[3][k[3]] };
                Lanes v = (older + (newer - older) * (wanted - __builtin_convertvector (whole, Lanes))) * decayNow + x;

                // The two allpasses of each branch (Allpass::step in each lane).
                for (float* const* rings : { ring1, ring2 })
                {
                    const Lanes held { rings[0][t], rings[1][t], rings[2][t], rings[3][t] };
                    const Lanes y = held - loopG * v;
                    const Lanes back = v + loopG * y;

                    for (int lane = 0; lane < 4; ++lane)
                        rings[lane][t] = back[lane];

                    v = y;
                }

                state = a * v + b * state;

                for (int lane = 0; lane < 4; ++lane)
                    out[lane][t] = state[lane];

                l[s] += wet * state[0];
                r[s] += wet * state[2];
            }

            i += run;
            for (auto* c : { diffuser + 0, diffuser + 1, diffuser + 2, diffuser + 3 })
            {
                c->position += run;
                if (c->position >= c->length)
                    c->position = 0;
            }
            for (int lane = 0; lane < 4; ++lane)
            {
                for (RingCursor* c : { first + lane, second + lane, loop + lane })
                {
                    c->position += run;
                    if (c->position >= c->length)
                        c->position = 0;
                }
            }
        }
    }

    inputHighPass.low = hpLow; inputHighPass.band = hpBand; inputHighPass.high = hpHigh;
    inputLowPass.low = lpLow; inputLowPass.band = lpBand; inputLowPass.high = lpHigh;
    preDelay.position = prePosition;

    for (size_t k = 0; k < numDiffusers; ++k)
        diffusers[k].position = diffuser[k].position;

    for (size_t k = 0; k < numBranches; ++k)
    {
        auto& branch = branches[k];
        branch.allpass1.position = first[k].position;
        branch.allpass2.position = second[k].position;
        branch.loopLine.position = loop[k].position;
        branch.damping = state[k];
    }
}
