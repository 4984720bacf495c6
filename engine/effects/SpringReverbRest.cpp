// The spring reverb at rest. At level 0 its input is a zero whatever is played, so the
// reverb runs on by itself, fed only by the denormal offsets of its filters, and settles
// after some seconds. Where it settles, not everything stands still: a resonant filter
// can go round a short cycle of neighbouring values, and a ring can hold two values that
// its damping filter's rounding keeps swapping. What matters is that from some point on
// every comb of the first three groups writes back into each slot the value it read there, and every signal that
// feeds a filter is one value. findRestingState proves that from the state itself, group
// by group, with the arithmetic of the sample loop, taking every signal as the set of
// values it can have; from then on only the rings' positions and the filters' places on
// their cycles move on there. The last group's rings keep changing (two neighbouring
// values that its damping rounding swaps), so it runs on, with the output filter, from a
// table of what the resting groups feed it (the final clip turns its tiny output into
// exactly 0 there, but the state it leaves must be exact).

#include "engine/effects/SpringReverb.h"
#include "engine/dsp/WideClones.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace
{
using ValueSet = DampedComb::ValueSet;

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** f of every combination of one value from each set, into `out`; false when a set is
    empty or the results do not fit. */
template <size_t N, typename Function>
bool combine (const std::array<const ValueSet*, N>& sets, Function&& f, ValueSet& out) noexcept
{
    out = {};
    for (const auto* s : sets)
        if (s->count == 0)
            return false;

    std::array<int, N> index {};
    for (;;)
    {
        std::array<float, N> args;
        for (size_t k = 0; k < N; ++k)
            args[k] = sets[k]->values[index[k]];
        if (! out.add (std::apply (f, args)))
            return false;

        int k = (int) N - 1;
        while (k >= 0 && ++index[(size_t) k] == sets[(size_t) k]->count)
            index[(size_t) k--] = 0;
        if (k < 0)
            return true;
    }
}

using float_lanes::Lanes;

Lanes splat (float x) noexcept { return Lanes { x, x, x, x }; }

/** Each output clipped as the sample loop does (twice the signal, within -2 .. 2) and
    added to both channels: four lanes at a time, each with the scalar arithmetic. */
void addClipped (float* left, float* right, const float* outputs, int n) noexcept
{
    int t = 0;
    for (; t + 4 <= n; t += 4)
    {
        const Lanes o = float_lanes::load (outputs + t);
        const Lanes clipped = float_lanes::absolute (o + splat (1.0f)) - float_lanes::absolute (o - splat (1.0f));
        float_lanes::store (left + t, float_lanes::load (left + t) + clipped);
        float_lanes::store (right + t, float_lanes::load (right + t) + clipped);
    }
    for (; t < n; ++t)
    {
        const float o = std::abs (outputs[t] + 1.0f) - std::abs (outputs[t] - 1.0f);
        left[t] += o;
        right[t] += o;
    }
}

ValueSet single (float x) noexcept
{
    ValueSet s;
    s.add (x);
    return s;
}
} // namespace

/** Whether the filter, under the one input the set holds, goes round a cycle back to its
    present state; fills the cycle and the outputs met on it. */
static bool findFilterCycle (const ResonantLowpass& filter, const ValueSet& input,
                             std::array<float, 16>& state1, std::array<float, 16>& state2,
                             int& period, ValueSet& outputs) noexcept
{
    outputs = {};
    if (input.count != 1)
        return false;

    ResonantLowpass copy = filter;
    state1[0] = filter.getState1();
    state2[0] = filter.getState2();
    for (int k = 1; k <= (int) state1.size(); ++k)
    {
        if (! outputs.add (copy.lowpass (input.values[0])))
            return false;
        if (sameBits (copy.getState1(), state1[0]) && sameBits (copy.getState2(), state2[0]))
        {
            period = k;
            return true;
        }
        if (k < (int) state1.size())
        {
            state1[(size_t) k] = copy.getState1();
            state2[(size_t) k] = copy.getState2();
        }
    }
    return false;
}

bool SpringReverb::findRestingState() noexcept
{
    // Each expression below is the sample loop's, in its order, with the level-0 input.
    std::array<ValueSet, numCombs> rings;
    std::array<FilterCycle, 3> cycles;

    // A ring whose damping state moves on its way round would have to be stepped while
    // resting; settled reverbs have not shown one, so such a state does not count.
    auto groupRests = [&] (int first, const ValueSet& input)
    {
        for (int k = first; k < first + 4; ++k)
        {
            bool stateMoves = false;
            if (! combs[(size_t) k].restsUnder (input, rings[(size_t) k], stateMoves) || stateMoves)
                return false;
        }
        return true;
    };
    auto cycle = [&] (int f, const ResonantLowpass& filter, const ValueSet& input, ValueSet& outputs)
    {
        auto& c = cycles[(size_t) f];
        c.phase = 0;
        return findFilterCycle (filter, input, c.state1, c.state2, c.period, outputs);
    };
    auto group = [&rings] (int first) -> std::array<const ValueSet*, 4>
    {
        return { &rings[(size_t) first], &rings[(size_t) first + 1], &rings[(size_t) first + 2], &rings[(size_t) first + 3] };
    };

    // The input (left + right) x 0 is a zero of either sign, 0 as the lowpass adds its
    // offset; the highpass then gives minus the lowpass output for both signs, as long as
    // that is not zero itself.
    ValueSet lowpassed, h, g1, x2, sum2, g2, x3, sum3, g3;
    const float gain = groupGain;
    if (! cycle (0, inputFilter, single (0.0f), lowpassed)
        || lowpassed.count != 1 || lowpassed.values[0] == 0.0f
        || ! combine<1> ({ &lowpassed }, [] (float l) { return 0.0f - l; }, h)
        || ! groupRests (0, h)
        || ! combine (group (0), [gain] (float y0, float y1, float y2, float y3) { return (y0 - y1 + y2 - y3) * gain; }, g1)
        || g1.count != 1
        || ! combine<2> ({ &h, &g1 }, [] (float a, float b) { return a * (b + 1.0f); }, x2)
        || ! groupRests (4, x2)
        || ! combine (group (4), [] (float y4, float y5, float y6, float y7) { return y4 - y5 + y6 - y7; }, sum2)
        || ! cycle (1, group2Filter, sum2, g2)
        || ! combine<2> ({ &x2, &g2 }, [] (float a, float b) { return a * (b + 1.0f); }, x3)
        || ! groupRests (8, x3)
        || ! combine (group (8), [] (float y8, float y9, float y10, float y11) { return y8 - y9 + y10 - y11; }, sum3)
        || ! cycle (2, group3Filter, sum3, g3))
        return false;

    // What the three groups feed on, sample by sample, until both filter cycles come
    // round together.
    const int p2 = cycles[1].period, p3 = cycles[2].period;
    int period = p2;
    while (period % p3 != 0)
        period += p2;

    auto& feed = restingFeed;
    feed.period = period;
    feed.phase = 0;
    const float gain1 = g1.values[0], input2 = x2.values[0];
    for (int t = 0; t < period; ++t)
    {
        const float out2 = cycles[1].state2[(size_t) ((t + 1) % p2)];
        const float out3 = cycles[2].state2[(size_t) ((t + 1) % p3)];
        const float input3 = input2 * (out2 + 1.0f);
        feed.lastGroupInput[(size_t) t] = out2 + gain1 + out3 + input3;
        feed.groupsMix[(size_t) t] = out2 * 0.5f + gain1 + out3 * 0.5f;
    }
    for (int t = period; t < period + RestingFeed::chunk; ++t)
    {
        feed.lastGroupInput[(size_t) t] = feed.lastGroupInput[(size_t) (t - period)];
        feed.groupsMix[(size_t) t] = feed.groupsMix[(size_t) (t - period)];
    }

    restingFilters = cycles;
    return true;
}

void SpringReverb::catchUpRest() noexcept
{
    const int n = samplesBehind;
    if (n == 0)
        return;
    samplesBehind = 0;

    for (int k = 0; k < 12; ++k)
        combs[(size_t) k].stepResting (n);

    ResonantLowpass* filters[] { &inputFilter, &group2Filter, &group3Filter };
    for (size_t f = 0; f < 3; ++f)
    {
        auto& c = restingFilters[f];
        c.phase = (int) (((long long) c.phase + n) % c.period);
        filters[f]->setState (c.state1[(size_t) c.phase], c.state2[(size_t) c.phase]);
    }
}

void SpringReverb::endRest() noexcept
{
    catchUpRest();
    resting = false;
}

ZW6_WIDE_CLONES void SpringReverb::processResting (float* left, float* right, int n) noexcept
{
    // The first three groups' rings and filters only move on along their cycles: what
    // they feed the last group comes from the table, so their places are brought up to
    // date only when something looks at them (a bounded count, well inside an int).
    samplesBehind += n;
    if (samplesBehind >= (1 << 24))
        catchUpRest();

    // The last group and the output filter run as in processBlock, fed from the table;
    // the clipped outputs are added afterwards, four at a time.
    auto& feed = restingFeed;
    if (n < 4)
    {
        // A few samples: the combs' own steps cost less than setting up their lanes.
        auto& c = combs;
        for (int t = 0; t < n; ++t)
        {
            const int phase = feed.phase;
            const float x4 = feed.lastGroupInput[(size_t) phase];
            const float y15 = c[15].step (x4), y14 = c[14].step (x4), y13 = c[13].step (x4), y12 = c[12].step (x4);
            float o = outputFilter.lowpass (feed.groupsMix[(size_t) phase] + y12 + y13 - y14 - y15);
            o = std::abs (o + 1.0f) - std::abs (o - 1.0f);
            left[t] += o;
            right[t] += o;
            feed.phase = phase + 1 == feed.period ? 0 : phase + 1;
        }
        return;
    }

    ResonantLowpass output = outputFilter;
    constexpr int chunk = RestingFeed::chunk;
    float outputs[chunk];
    for (int i = 0; i < n;)
    {
        int run = std::min (n - i, chunk);
        for (int k = 12; k < numCombs; ++k)
            run = std::min (run, combs[(size_t) k].samplesToEnd());

        DampedComb::Four c4 (&combs[12]);
        // The tables from the phase on, a chunk past it at most (see RestingFeed).
        const float* const input = feed.lastGroupInput.data() + feed.phase;
        const float* const mix = feed.groupsMix.data() + feed.phase;

        for (int t = 0; t < run; ++t)
        {
            const auto y4 = c4.step (input[t], t);
            outputs[t] = output.lowpass (mix[t] + y4[0] + y4[1] - y4[2] - y4[3]);
        }

        c4.finish (run);
        feed.phase = (feed.phase + run) % feed.period;
        addClipped (left + i, right + i, outputs, run);
        i += run;
    }
    outputFilter = output;
}

bool SpringReverb::hasSameStateAs (SpringReverb& other) noexcept
{
    catchUpRest();
    other.catchUpRest();

    for (int k = 0; k < numCombs; ++k)
        if (! combs[(size_t) k].hasSameStateAs (other.combs[(size_t) k]))
            return false;

    const ResonantLowpass* mine[] { &inputFilter, &group2Filter, &group3Filter, &outputFilter };
    const ResonantLowpass* theirs[] { &other.inputFilter, &other.group2Filter, &other.group3Filter, &other.outputFilter };
    for (size_t f = 0; f < 4; ++f)
        if (! sameBits (mine[f]->getState1(), theirs[f]->getState1()) || ! sameBits (mine[f]->getState2(), theirs[f]->getState2())
            || ! sameBits (mine[f]->getF(), theirs[f]->getF()) || ! sameBits (mine[f]->getFeedback(), theirs[f]->getFeedback()))
            return false;
    return true;
}

bool SpringReverb::sumsAreFinite (const float* left, const float* right, int n) noexcept
{
    // A sum times 0 is a zero when the sum is finite and NaN when it is not; the zeros
    // add up to a zero, a NaN stays.
    Lanes zeros {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        zeros += (float_lanes::load (left + i) + float_lanes::load (right + i)) * splat (0.0f);
    float zero = (zeros[0] + zeros[1]) + (zeros[2] + zeros[3]);
    for (; i < n; ++i)
        zero += (left[i] + right[i]) * 0.0f;
    return zero == zero;
}
