/*
 * Runs the room reverb one sample at a time and holds the setup it shares with the block path. The
 * constructor sizes each ring for the sample rate. The room-size and pre-delay setters only record
 * requested lengths, which applyPendingLengths moves into the rings on the next process,
 * processBlock or reset; the other setters take effect on the next sample. process then runs
 * processOne: the oscillators step, the summed input passes the two state-variable filters, the
 * pre-delay and four diffusers, and each branch reads the previous branch's loop line. Branch 0
 * feeds the left output and branch 2 the right.
 */
#include "engine/effects/DigitalReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float pi = DigitalReverb::pi;

    // Truncates toward zero but never below one slot; at 44100 Hz the pre-delay gets 0.25 × 44100
    // = 11025 slots.
    int atLeastOne (double samples) { return std::max (1, static_cast<int> (samples)); }

    float clampUnit (float x) { return std::clamp (x, 0.0f, 1.0f); }

    // Loop allpass maxima (seconds, before the factor 3.25) and loop delays, per branch.
    constexpr float allpassSeconds[4][2] = { { 0.0381f, 0.0534f }, { 0.044f, 0.0409f },
                                             { 0.0482f, 0.0604f }, { 0.0388f, 0.0421f } };
    // At 44100 Hz the shortest loop line, 0.0898 s, truncates to 3960 slots.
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
    // The table covers angles 0 .. pi, so the values rise from 0.5 to 0.5 + depth at the middle
    // and fall back.
    for (int i = 0; i < tableSize; ++i)
        table[(size_t) i] = 0.5f + depth * std::sin (static_cast<float> (i) * pi / static_cast<float> (tableSize));

    // The guard entry equals entry 0 (0.5, as sin (pi) is 0), so the interpolation from the last
    // entry stays continuous.
    table[tableSize] = table[0];
}

float DigitalReverb::ModulationOscillator::read (float at) const noexcept
{
    // With tableScale = 512 / pi, a phase of pi / 2 gives index 256, the table's peak of 0.5 +
    // depth.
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

    // The phase stays in 0 .. pi by taking pi off; at 1.3 Hz and 44100 Hz the increment is about
    // 9.26e-5.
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
    // A position still inside the new length is kept, so shortening a ring does not restart it
    // unless it must.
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
    // The slot holds the value stored a whole ring ago. With g = 0.5, a stored 0 and x = 1, y is
    // -0.5 and the slot gets 0.75.
    const float y = buffer[(size_t) position] - g * x;
    buffer[(size_t) position] = x + g * y;

    if (++position >= length)
        position = 0;

    return y;
}

float DigitalReverb::DelayRing::readAt (float fraction) const noexcept
{
    const float l = static_cast<float> (length);
    // Slot position holds the oldest sample, so an offset of about length × (1 - fraction) from it
    // reads roughly length × fraction samples back. With length 1000 and fraction 0.5, i = 500.
    const float r = l - l * fraction;
    const int i = std::clamp (static_cast<int> (r), 0, length - 1);

    int j = position + i;
    if (j >= length) j -= length;

    // k wraps to slot 0 here, so this path never needs the copy past the end that the block path
    // keeps.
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

// The filter outputs are read from the low, band and high fields; the return value is the input
// unchanged.
float DigitalReverb::StateVariable::step (float x) noexcept
{
    const float c = coefficient;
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
    // These setters only record requests. applyPendingLengths then applies both, because
    // appliedRoomScale starts at -1 and can never equal a requested scale. At 44100 Hz a pre-delay
    // of 0.2 gives 11025 × 0.0496, truncated to 546 slots, and a room size of 0.5 gives a scale of
    // 0.31.
    setDiffusion (0.7f);
    setPreDelay (0.2f);
    setRoomSize (0.5f);
    applyPendingLengths();

    inputHighPass.coefficient = 0.01f;
    inputLowPass.coefficient = 0.7f;
}

// Any value of which other than 0 selects the second allpass.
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

void DigitalReverb::setLevel (float x)  { level = x; }
void DigitalReverb::setDecay (float x)  { decay = x; }

void DigitalReverb::setDamping (float x)
{
    // x = 0.5 gives b = 0.475 and a = 0.525, the members' initial values.
    const float b = 0.95f * x;
    dampB = b;
    dampA = 1.0f - b;
}

void DigitalReverb::setDiffusion (float x)
{
    // Negative x counts as 0, giving 0.01. With x = 0.7 the input coefficient is about 0.596 and
    // the loop's about 0.696.
    const float d = 0.7f * std::sqrt (std::max (0.0f, x)) + 0.01f;
    inputDiffusion = d;
    loopDiffusion = d + 0.1f;
}

void DigitalReverb::setPreDelay (float x)
{
    // A non-finite value is ignored, and the previous request stands.
    if (! std::isfinite (x))
        return;

    x = clampUnit (x);
    // x = 0 asks for 1% of the capacity (110 slots at 44100 Hz); x = 1 asks for the whole
    // capacity.
    requestedPreDelayLength = static_cast<int> (static_cast<float> (preDelay.capacity) * (0.99f * x * x + 0.01f));
}

void DigitalReverb::setRoomSize (float x)
{
    if (! std::isfinite (x))
        return;

    x = clampUnit (x);
    // x = 0 gives a scale of 0.08 and x = 1 a scale of 1.
    requestedRoomScale = 0.92f * x * x + 0.08f;
}

void DigitalReverb::setHighPassCoefficient (float c) { inputHighPass.coefficient = c; }
void DigitalReverb::setLowPassCoefficient (float c)  { inputLowPass.coefficient = c; }

void DigitalReverb::applyRoomScale (float scale) noexcept
{
    appliedRoomScale = scale;

    for (auto& b : branches)
    {
        for (Allpass* a : { &b.allpass1, &b.allpass2 })
        {
            // Ring::setLength keeps the truncated length at least 1. The ring is then cleared,
            // because its old contents were laid out for the old length.
            a->setLength (static_cast<int> (static_cast<float> (a->capacity) * scale));
            a->clear();
        }
    }
}

void DigitalReverb::applyPendingLengths() noexcept
{
    const int wantedPreDelay = requestedPreDelayLength;

    // Compared exactly, so the ring's position is kept unless the length really changed.
    if (wantedPreDelay != preDelay.length)
        preDelay.setLength (wantedPreDelay);

    const float wantedScale = requestedRoomScale;

    if (wantedScale != appliedRoomScale)
        applyRoomScale (wantedScale);
}

void DigitalReverb::reset() noexcept
{
    // Applied first, so the buffers below are cleared at the lengths that will run.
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

    // Only the filter states are zeroed; the coefficients are kept.
    for (auto* f : { &inputHighPass, &inputLowPass })
        f->low = f->band = f->high = 0.0f;
}

float DigitalReverb::runBranch (Branch& branch, const DelayRing& source, float modulation, float input,
                                float decayNow, float loopG, float a, float b) noexcept
{
    // The previous branch's line, read at the modulation fraction and scaled by the loop gain, is
    // added to the diffused input.
    float x = source.readAt (modulation) * decayNow + input;
    x = branch.allpass1.step (x, loopG);
    x = branch.allpass2.step (x, loopG);
    // A one-pole smoothing of the allpass output: with a = 0.525, b = 0.475 and a zero state, an x
    // of 1 gives 0.525.
    branch.damping = a * x + b * branch.damping;
    branch.loopLine.write (branch.damping);
    return branch.damping;
}

inline void DigitalReverb::processOne (float& left, float& right) noexcept
{

    const float ma1 = oscillatorA.step();
    float shifted = oscillatorA.phase - 0.25f;
    // Read 0.25 behind the stepped phase; a negative result wraps by pi, so it stays inside the
    // table.
    const float ma2 = oscillatorA.read (shifted < 0.0f ? shifted + pi : shifted);

    const float mb1 = oscillatorB.step();
    shifted = oscillatorB.phase - 0.25f;
    const float mb2 = oscillatorB.read (shifted < 0.0f ? shifted + pi : shifted);

    // Band-limit the sum: the high output of the high-pass, then the low-pass's low output.
    inputHighPass.step (left + right);
    inputLowPass.step (inputHighPass.high);
    // The tiny offset keeps the loop's states out of the denormal range.
    float x = inputLowPass.low + 1.0e-8f;

    // Pre-delay: write, advance, then read the oldest sample at the new position.
    preDelay.buffer[(size_t) preDelay.position] = x;
    // Because the sample is read after the position moves on, a length of L gives L - 1 samples of
    // delay, and a length of 1 gives none.
    if (++preDelay.position >= preDelay.length)
        preDelay.position = 0;
    x = preDelay.buffer[(size_t) preDelay.position];

    const float g = inputDiffusion;

    // The four diffusers run in series with the same coefficient.
    for (auto& d : diffusers)
        x = d.step (x, g);

    const float decayNow = decay;
    const float loopG = loopDiffusion;
    const float a = dampA;
    const float b = dampB;

    const float y1 = runBranch (branches[0], branches[3].loopLine, ma1, x, decayNow, loopG, a, b);
    runBranch (branches[1], branches[0].loopLine, ma2, x, decayNow, loopG, a, b);
    const float y3 = runBranch (branches[2], branches[1].loopLine, mb1, x, decayNow, loopG, a, b);
    runBranch (branches[3], branches[2].loopLine, mb2, x, decayNow, loopG, a, b);

    const float wet = level;
    // The wet signal is added onto the dry samples already in left and right.
    left += wet * y1;
    right += wet * y3;
}

void DigitalReverb::process (float& left, float& right) noexcept
{
    // Sample by sample, the lengths are looked at here and set up only when they moved.
    if (requestedPreDelayLength != preDelay.length || requestedRoomScale != appliedRoomScale)
        applyPendingLengths();
    processOne (left, right);
}
