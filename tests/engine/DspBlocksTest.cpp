// Behaviour of the single-sample building blocks, driven sample by sample.

#include "engine/dsp/BandSplitter.h"
#include "engine/dsp/CosineOscillator.h"
#include "engine/dsp/DampedComb.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/EnvelopeFollower.h"
#include "engine/dsp/ModulatedDelayLine.h"
#include "engine/dsp/OnePoleLowpass.h"
#include "engine/dsp/RandomInt15.h"
#include "engine/dsp/Resonator.h"
#include "engine/dsp/ResonantLowpass.h"
#include "engine/dsp/TriangleLfo.h"
#include "engine/dsp/VariableDelay.h"
#include "engine/dsp/WhiteNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Feeds an impulse and returns the step at which it comes back out.
template <typename Block>
int impulseDelay (Block& block, int maxSteps)
{
    // Only an output exactly equal to 1.0f counts. The block must therefore pass the impulse at
    // unit gain; one that scales or smears it runs all maxSteps and yields -1.
    for (int i = 0; i < maxSteps; ++i)
        if (block.step (i == 0 ? 1.0f : 0.0f) == 1.0f)
            return i;
    return -1;
}

// Amplitude of a sine at hz after a settled filter, measured on the peak of the tail.
template <typename Fn>
float sineGain (Fn&& process, float hz, float sampleRate)
{
    float peak = 0.0f;
    // Runs one second of input, sampleRate steps in all, so every frequency gets the same length
    // of signal.
    for (int i = 0; i < (int) sampleRate; ++i)
    {
        const float y = process (std::sin (6.2831855f * hz * (float) i / sampleRate));
        // Only the second half-second counts, which skips the start-up transient. At 44100 Hz the
        // peak is taken over steps 22051 to 44099.
        if (i > (int) sampleRate / 2)
            peak = std::max (peak, std::abs (y));
    }
    return peak;
}
} // namespace

TEST (DspDelayLine, ReturnsTheSampleOnTheLengthThStep)
{
    for (int n : { 1, 2, 7, 100 })
    {
        DelayLine line;
        line.setSize (n);
        // The step that writes counts as the first of the n.
        EXPECT_EQ (impulseDelay (line, 1000), n - 1) << "size " << n;
    }
}

TEST (DspDelayLine, SetSizeClearsTheRing)
{
    DelayLine line;
    line.setSize (4);
    // Six writes into a four-slot ring leave every slot holding 1.0. The zeros read afterwards can
    // only come from setSize clearing the ring.
    for (int i = 0; i < 6; ++i)
        line.step (1.0f);
    line.setSize (4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (line.step (0.0f), 0.0f);
}

TEST (DspVariableDelay, LengthIsClampedToOneAndCapacity)
{
    struct Case { int asked, expected; };
    // Lengths are held to 1..capacity, so zero and negative requests give 1 and anything above 64
    // gives 64; each case also resets the position to 0.
    for (auto c : { Case { 0, 1 }, Case { -5, 1 }, Case { 1, 1 }, Case { 33, 33 }, Case { 64, 64 }, Case { 65, 64 }, Case { 1000, 64 } })
    {
        VariableDelay d;
        d.create (64);
        d.setLength (c.asked);
        EXPECT_EQ (d.getLength(), c.expected) << "asked " << c.asked;
        EXPECT_EQ (d.getPosition(), 0);
    }
}

TEST (DspVariableDelay, DelaysByItsLength)
{
    for (int len : { 1, 2, 13, 64 })
    {
        VariableDelay d;
        d.create (64);
        d.setLength (len);
        EXPECT_EQ (impulseDelay (d, 200), len - 1) << "length " << len;
    }

    VariableDelay d;
    d.create (100);
    // The fraction is taken of the capacity: 0.25 × 100 = 25 slots.
    d.setLengthFraction (0.25f);
    EXPECT_EQ (d.getLength(), 25);
}

TEST (DspVariableDelay, SetLengthClearsTheTailOfTheCapacity)
{
    VariableDelay d;
    d.create (10);
    // Thirty writes wrap the ten-slot ring three times, so every slot holds 1.0 before the length
    // changes.
    for (int i = 0; i < 30; ++i)
        d.step (1.0f);

    // The ring now plays slots 0..3; slots 6..9 were cleared, 0..3 keep their history.
    d.setLength (4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (d.step (0.0f), i < 3 ? 1.0f : 0.0f) << i;
}

TEST (DspVariableDelay, ShorterLengthWhileRunningStaysInsideTheRing)
{
    VariableDelay d;
    d.create (50);
    for (int i = 0; i < 45; ++i)
        d.step (0.5f);
    d.resize (60);
    EXPECT_EQ (d.getCapacity(), 60);
    EXPECT_EQ (d.getLength(), 60);
    d.setLength (3);
    for (int i = 0; i < 10; ++i)
    {
        d.step (0.0f);
        // After shortening, every step must keep the position below the new length of 3, wherever
        // the longer ring had reached.
        EXPECT_LT (d.getPosition(), 3);
    }
}

TEST (DspModulatedDelayLine, ReadsHalfARingBehindAtZeroModulation)
{
    const int size = 40;
    ModulatedDelayLine line;
    line.resize (size);

    // The input is the step index itself, so each output names the step it was written on. With
    // size 40, step 100 must return 100 - 20 + 1 = 81.
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
        out.push_back (line.step ((float) i, 0.0f));

    // Once the ring is full, the output is the input of size / 2 steps earlier,
    // counting the step that writes.
    for (int i = 100; i < 200; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], (float) (i - size / 2 + 1)) << i;
}

TEST (DspModulatedDelayLine, DelayFollowsModulationWithInterpolationAndNeverReadsSlotZero)
{
    const int size = 30;
    ModulatedDelayLine line;
    line.resize (size);
    for (int i = 0; i < 2 * size; ++i)
        line.step ((float) i, 0.0f);

    // A ramp input makes the output equal to input - delay, so the delay can be read off.
    struct Case { float m; float delay; };
    // t continues the ramp where the fill stopped, so input t minus output is the delay in
    // samples.
    int t = 2 * size;
    // delay = size - 1 - (m + 0.5) x size, the newer neighbour taking the fraction.
    for (auto c : { Case { -0.5f, 29.0f }, Case { -0.25f, 21.5f }, Case { 0.1f, 11.0f }, Case { 0.45f, 0.5f } })
    {
        // For example, m = -0.25 gives 29 - 0.25 × 30 = 21.5, a half-sample delay that can only
        // come from blending two neighbouring slots.
        const float y = line.step ((float) t, c.m);
        EXPECT_NEAR ((float) t - y, c.delay, 1.0e-3f) << "m " << c.m;
        ++t;
    }

    for (int i = 0; i < 500; ++i)
    {
        line.step ((float) t++, std::sin ((float) i * 0.1f) * 0.5f);
        // Both indices must stay in 1..size for any modulation in -0.5..0.5, so slot 0 is never
        // read.
        EXPECT_GE (line.getReadIndex(), 1);
        EXPECT_LE (line.getReadIndex(), size);
        EXPECT_GE (line.getNextIndex(), 1);
        EXPECT_LE (line.getNextIndex(), size);
    }

    // Modulation outside its range is held at the ends rather than read past the ring.
    line.step (0.0f, 7.0f);
    EXPECT_LE (line.getReadIndex(), size);
    // A NaN modulation compares false against any bound, yet the read index must still end up at 1
    // or above.
    line.step (0.0f, std::nanf (""));
    EXPECT_GE (line.getReadIndex(), 1);
}

TEST (DspModulatedDelayLine, LegacyStartWritesSlotZeroFirst)
{
    ModulatedDelayLine line;
    line.resize (8, 0);
    EXPECT_EQ (line.getWriteIndex(), 1);
    line.resize (8);
    EXPECT_EQ (line.getWriteIndex(), 1);
}

TEST (DspDampedComb, EchoesWithFeedbackAndDamping)
{
    DampedComb comb;
    comb.create (10);
    comb.setFeedback (0.5f);

    std::vector<float> out;
    for (int i = 0; i < 31; ++i)
        out.push_back (comb.step (i == 0 ? 1.0f : 0.0f));

    // The first echo comes on step 10, the ring length, and each later echo is scaled once more by
    // the feedback: 1, then 0.5, then 0.25.
    EXPECT_FLOAT_EQ (out[10], 1.0f);
    EXPECT_FLOAT_EQ (out[20], 0.5f);
    EXPECT_FLOAT_EQ (out[30], 0.25f);
    EXPECT_FLOAT_EQ (comb.getLastOutput(), 0.25f);

    // With damping the echoes are smeared by the loop filter and lose level.
    DampedComb damped;
    damped.create (10);
    damped.setFeedback (0.5f);
    damped.setDamp (0.5f);
    for (int i = 0; i < 20; ++i)
        out[(size_t) i] = damped.step (i == 0 ? 1.0f : 0.0f);
    // This is the output after twenty steps, the second echo's slot. The undamped comb gave 0.5
    // here; with damping 0.5 it must be 0.25.
    const float echo = damped.step (0.0f);
    EXPECT_FLOAT_EQ (echo, 0.25f);

    damped.clear();
    // Ten silent steps cover one full ring length, so no stored echo may be left after clear().
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (damped.step (0.0f), 0.0f);
}

TEST (DspDampedComb, LengthFractionStaysInsideTheCapacity)
{
    DampedComb comb;
    comb.create (200);
    comb.setLengthFraction (0.5f);
    EXPECT_EQ (comb.getLength(), 100);
    // The comb returns the impulse on the step equal to its length, 100 here, not one step earlier
    // as the delay lines do.
    EXPECT_EQ (impulseDelay (comb, 300), 100);
    comb.setLengthFraction (3.0f);
    EXPECT_EQ (comb.getLength(), 200);
}

TEST (DspOnePoleLowpass, CoefficientsAndCornerGain)
{
    OnePoleLowpass lp;
    lp.create (1000.0f, 44100.0f);
    // With a 1000 Hz cutoff at 44100 Hz, d = exp(-0.1425) ≈ 0.867, so a0 ≈ 0.133.
    const float d = std::exp (-6.2831855f * 1000.0f / 44100.0f);
    EXPECT_FLOAT_EQ (lp.getD(), d);
    EXPECT_FLOAT_EQ (lp.getA0(), 1.0f - d);
    EXPECT_FLOAT_EQ (lp.getB1(), -d);

    // DC passes, high frequencies are cut.
    float y = 0.0f;
    for (int i = 0; i < 5000; ++i)
        y = lp.step (1.0f);
    EXPECT_NEAR (y, 1.0f, 1.0e-5f);
    // The settled state is expected to sit about 1e-8 above the output.
    EXPECT_NEAR (lp.getState(), y + 1.0e-8f, 1.0e-7f);

    lp.setCutoff (100.0f);
    // Changing the cutoff must reset the output to 0, so the 1.0 the filter settled to does not
    // carry into the gain measurements.
    EXPECT_EQ (lp.getOutput(), 0.0f);
    EXPECT_LT (sineGain ([&] (float x) { return lp.step (x); }, 10000.0f, 44100.0f), 0.02f);
    // Both measurements run on the same filter, so this one starts from the tail the 10 kHz run
    // left behind.
    EXPECT_GT (sineGain ([&] (float x) { return lp.step (x); }, 10.0f, 44100.0f), 0.9f);
}

TEST (DspResonantLowpass, FeedbackLawAndPlainLowpassAtZeroResonance)
{
    ResonantLowpass f;
    EXPECT_FLOAT_EQ (f.setup (0.2f, 0.0f), 0.8f);
    EXPECT_EQ (f.getFeedback(), 0.0f);
    f.setup (0.5f, 0.3f);
    // With f 0.5 and q 0.3 the feedback is 0.3 / 0.5 + 0.3 = 0.9.
    EXPECT_FLOAT_EQ (f.getFeedback(), 0.3f / 0.5f + 0.3f);

    // q = 0: two identical one-pole stages in series.
    ResonantLowpass plain;
    plain.setup (0.1f, 0.0f);
    float a = 0.0f, b = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        const float x = (i % 7 == 0) ? 1.0f : -0.25f;
        // The reference adds 1e-8 to the first stage's input, and the filter must follow this law
        // to within 1e-6.
        a = (x + 1.0e-8f - a) * 0.1f + a;
        b = (a - b) * 0.1f + b;
        EXPECT_NEAR (plain.lowpass (x), b, 1.0e-6f) << i;
    }

    // Lowpass and highpass of the same states add back to the input.
    ResonantLowpass lp, hp;
    // Two instances with equal settings and equal input keep equal states, so one's lowpass and
    // the other's highpass must sum to x at every step.
    lp.setup (0.3f, 0.2f);
    hp.setup (0.3f, 0.2f);
    for (int i = 0; i < 100; ++i)
    {
        const float x = std::sin ((float) i * 0.3f);
        EXPECT_NEAR (lp.lowpass (x) + hp.highpass (x), x, 1.0e-6f);
    }
}

TEST (DspResonantLowpass, ResonanceLiftsTheCorner)
{
    ResonantLowpass flat, peaked;
    flat.setup (0.1f, 0.0f);
    peaked.setup (0.1f, 0.6f);
    // 4410 / 6.2832 ≈ 702 Hz, the frequency whose phase advances 0.1 radian per sample.
    const float hz = 44100.0f * 0.1f / 6.2831855f; // near the corner of f = 0.1
    const float g0 = sineGain ([&] (float x) { return flat.lowpass (x); }, hz, 44100.0f);
    // This form of step takes f and q on every call rather than from setup.
    const float g1 = sineGain ([&] (float x) { return peaked.step (x, 0.1f, 0.6f); }, hz, 44100.0f);
    EXPECT_GT (g1, g0 * 1.5f);

    peaked.clear();
    EXPECT_EQ (peaked.getState1(), 0.0f);
    EXPECT_EQ (peaked.getState2(), 0.0f);
}

TEST (DspResonator, CoefficientsAndResonance)
{
    Resonator r;
    r.create (0.1f, 1.0f);
    // A radius argument of 1.0 gives a pole radius of 0.99, and setRadius (0.5) later gives 0.495
    // the same way.
    const float rr = 0.99f;
    EXPECT_FLOAT_EQ (r.getA0(), 1.0f - rr);
    EXPECT_FLOAT_EQ (r.getA2(), -(1.0f - rr) * rr);
    // The frequency argument is scaled by π, so 0.1 puts the poles at 0.1π radians, which is 0.05
    // of the sample rate; that is why the near sine uses 0.05 × sr.
    EXPECT_FLOAT_EQ (r.getB1(), -2.0f * rr * std::cos (3.14159265f * 0.1f));
    EXPECT_FLOAT_EQ (r.getB2(), rr * rr);

    // Rings at the pole angle: a sine at 0.05 x sampleRate passes far louder than one
    // an octave and more away.
    const float sr = 44100.0f;
    Resonator near, far;
    near.create (0.1f, 1.0f);
    far.create (0.1f, 1.0f);
    const float gNear = sineGain ([&] (float x) { return near.step (x); }, 0.05f * sr, sr);
    const float gFar = sineGain ([&] (float x) { return far.step (x); }, 0.2f * sr, sr);
    EXPECT_GT (gNear, 4.0f * gFar);

    r.setRadius (0.5f);
    EXPECT_FLOAT_EQ (r.getB2(), 0.495f * 0.495f);
    r.setFrequency (0.5f);
    // Frequency 0.5 puts the pole angle at π/2, where the cosine and so b1 are zero.
    EXPECT_NEAR (r.getB1(), 0.0f, 1.0e-6f);
}

TEST (DspTriangleLfo, ShapeOverOneCycle)
{
    TriangleLfo lfo;
    lfo.create (4.0f);
    lfo.setRate (1.0f); // increment 0.25
    // Four ticks make a cycle. The output starts at the peak, 0.5, on the first tick and falls
    // through 0 to -0.5 before rising again.
    const float expected[] = { 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f };
    for (float e : expected)
        EXPECT_NEAR (lfo.tick(), e, 1.0e-6f);

    // Phase stays in 0..1 and the output in -0.5..0.5 at an odd rate.
    TriangleLfo odd;
    odd.create (44100.0f);
    for (int i = 0; i < 100000; ++i)
    {
        // At 6.87 Hz and 44100 Hz the increment does not divide 1, so the phase wraps at a
        // different point on every cycle.
        const float y = odd.tick (6.87f);
        ASSERT_GE (odd.getPhase(), 0.0f);
        ASSERT_LT (odd.getPhase(), 1.0f);
        ASSERT_LE (std::abs (y), 0.5f + 1.0e-6f);
    }
}

TEST (DspEnvelopeFollower, AttackAndReleaseCoefficients)
{
    // 10 ms at 1 kHz is 10 samples. A coefficient whose tenth power is 0.01 leaves 1 % of a step
    // after that time, and the value is about 0.631.
    EXPECT_NEAR (EnvelopeFollower::coefficient (1000.0f, 10.0f), std::exp (std::log (0.01f) / 10.0f), 1.0e-6f);

    // After the attack time the envelope is within 1 % of a step; after the release
    // time within 1 % of silence.
    EnvelopeFollower env;
    env.create (1000.0f, 10.0f, 100.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        env.step (-1.0f);
    EXPECT_NEAR (env.getEnvelope(), 0.99f, 1.0e-3f);
    // The follower tracks the magnitude, so a -1 input is recorded as 1.
    EXPECT_NEAR (env.getLastInput(), 1.0f, 1.0e-6f);
    for (int i = 0; i < 10; ++i)
        env.step (1.0f);
    for (int i = 0; i < 100; ++i)
        env.step (0.0f);
    EXPECT_NEAR (env.getEnvelope(), 0.01f, 1.0e-3f);

    // Equal times: a symmetric smoother.
    EnvelopeFollower sym;
    sym.create (1000.0f, 5.0f, 5.0f, 0.5f);
    EXPECT_EQ (sym.getAttackCoef(), sym.getReleaseCoef());
    const float up = sym.step (1.0f) - 0.5f;
    // Creating the follower again resets its state to 0.5, so the downward step starts from the
    // same point as the upward one.
    sym.create (1000.0f, 5.0f, 5.0f, 0.5f);
    const float down = 0.5f - sym.step (0.0f);
    EXPECT_NEAR (up, down, 1.0e-6f);

    sym.setTimes (1.0f, 50.0f);
    // The shorter 1 ms attack must give a smaller coefficient, so the envelope moves faster on the
    // way up than the 50 ms release lets it fall.
    EXPECT_LT (sym.getAttackCoef(), sym.getReleaseCoef());
}

TEST (DspWhiteNoise, UniformInMinusOneToOne)
{
    WhiteNoise noise;
    noise.create();
    double sum = 0.0, sumSq = 0.0;
    float lo = 1.0f, hi = -1.0f;
    // With 200000 samples the standard error of the mean is about 0.0013, so the 0.01 tolerance is
    // roughly eight standard errors.
    const int n = 200000;
    for (int i = 0; i < n; ++i)
    {
        const float y = noise.step (1.0f);
        EXPECT_EQ (y, noise.getLastOutput());
        lo = std::min (lo, y);
        hi = std::max (hi, y);
        sum += y;
        sumSq += (double) y * y;
    }
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    EXPECT_NEAR (sumSq / n, 1.0 / 3.0, 0.01); // variance of a uniform -1..1
    EXPECT_LT (lo, -0.99f);
    EXPECT_GT (hi, 0.99f);
    EXPECT_GE (lo, -1.0001f);
    EXPECT_LE (hi, 1.0001f);

    const float half = noise.step (0.5f);
    // The gain scales only the returned value; getLastOutput holds the unscaled sample.
    EXPECT_FLOAT_EQ (half, noise.getLastOutput() * 0.5f);
}

TEST (DspRandomInt15, CoversTheFifteenBitRange)
{
    RandomInt15 random (12345);
    int lo = 40000, hi = -1;
    std::vector<int> buckets (8, 0);
    for (int i = 0; i < 80000; ++i)
    {
        const int r = random.next();
        lo = std::min (lo, r);
        hi = std::max (hi, r);
        // Shifting right by 12 splits 0..32767 into 8 buckets of 4096 values. 80000 draws give
        // about 10000 per bucket, with a standard deviation near 94.
        ++buckets[(size_t) (r >> 12)];
    }
    EXPECT_EQ (lo, 0);
    EXPECT_EQ (hi, 32767);
    for (int b : buckets)
        EXPECT_NEAR (b, 10000, 500);
}

TEST (DspBandSplitterAndCosineOscillator, CreationAndSetters)
{
    BandSplitter split;
    split.create (48000.0f);
    EXPECT_EQ (split.getSampleRate(), 48000.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (split.getBand (i).getA0(), 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (split.getGain (i), 0.0f);

    // The numbered setters count from one while the getters index from zero: setBand2 sets band 1
    // and setGain4 sets gain 3.
    split.setBand2 (500.0f);
    split.setGain4 (0.7f);
    EXPECT_FLOAT_EQ (split.getBand (1).getD(), std::exp (-6.2831855f * 500.0f / 48000.0f));
    EXPECT_EQ (split.getBand (0).getA0(), 0.0f);
    EXPECT_EQ (split.getGain (3), 0.7f);

    CosineOscillator osc;
    EXPECT_EQ (osc.on, 1);
    for (float s : osc.state)
        EXPECT_EQ (s, 0.0f);
    osc.setFrequency (12000.0f, 48000.0f);
    // 12000 Hz at 48000 Hz is a quarter of the sample rate, where the coefficient must come out
    // near zero.
    EXPECT_NEAR (osc.coefficient, 0.0f, 1.0e-6f);
}
