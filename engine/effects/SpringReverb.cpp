#include "engine/effects/SpringReverb.h"
#include "engine/dsp/WideClones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

const std::array<float, SpringReverb::numCombs>& SpringReverb::combSeconds() noexcept
{
    static const std::array<float, numCombs> seconds {
        0.001f,  0.0011f, 0.0013f, 0.0016f,
        0.0177f, 0.0194f, 0.0225f, 0.0257f,
        0.0418f, 0.0435f, 0.0471f, 0.0494f,
        0.0674f, 0.0677f, 0.0678f, 0.068f
    };
    return seconds;
}

SpringReverb::SpringReverb (float rate)
    : sampleRate (rate),
      restCheckInterval (std::max (1, static_cast<int> (0.25f * rate)))
{
    for (int i = 0; i < numCombs; ++i)
    {
        auto& comb = combs[(size_t) i];
        comb.create (static_cast<int> (sampleRate * 2.0f * combSeconds()[(size_t) i]));
        comb.setFeedback (i < 12 ? 0.94f : 0.94f * 0.94f);
    }

    // Damping as for a control value of 0.5; the decay and timbre values of 0.5 give
    // the creation feedbacks and filters.
    setDamp (0.5f);
    applyPendingSettings();

    for (auto& comb : combs)
        comb.setLengthFraction (0.5f);

    // The filter coefficients do not depend on the sample rate.
    inputFilter.setup (0.15f, 0.1f);
    group2Filter.setup (0.57f, 0.8f);
    group3Filter.setup (0.66f, 0.8f);
    outputFilter.setup (0.4f, 0.1f);
}

void SpringReverb::setLevel (float x)  { level = x * 0.025f * x; }
void SpringReverb::setTimbre (float x) { timbre = x; }
void SpringReverb::setDecay (float x)  { decay = x; }
void SpringReverb::setDamp (float x)   { damp = x; }

bool SpringReverb::applyPendingSettings() noexcept
{
    bool changed = false;
    const float t = timbre;
    if (t != appliedTimbre)
    {
        changed = true;
        group2Filter.setup (t * 0.4f + 0.37f, 0.8f);
        group3Filter.setup (t * 0.4f + 0.46f, 0.8f);
        appliedTimbre = t;
    }

    const float d = decay;
    if (d != appliedDecay)
    {
        changed = true;
        const float g = d * 0.08f + 0.9f;
        for (int i = 0; i < numCombs; ++i)
            combs[(size_t) i].setFeedback (i < 12 ? g : g * 0.94f);
        appliedDecay = d;
    }

    const float dm = damp;
    if (dm != appliedDamp)
    {
        changed = true;
        for (auto& comb : combs)
            comb.setDamp (dm * 0.2f + 0.5f);
        appliedDamp = dm;
    }
    return changed;
}

void SpringReverb::reset() noexcept
{
    // Clearing the buffers alone would leave the energy held in each comb's damping
    // state, which the next steps write back into the loop. With damping 0 one step of
    // silence empties that state; a whole turn of silence brings the comb back to the
    // position it had, with nothing but zeros written.
    endRest();
    for (auto& comb : combs)
    {
        comb.clear();
        const float keptDamp = comb.getDamp();
        comb.setDamp (0.0f);

        for (int i = comb.getLength(); --i >= 0;)
            comb.step (0.0f);

        comb.setDamp (keptDamp);
    }

    for (auto* f : { &inputFilter, &group2Filter, &group3Filter, &outputFilter })
        f->clear();

    samplesSinceRestCheck = 0;
}

inline void SpringReverb::processOne (float& left, float& right, float inputLevel) noexcept
{
    auto& c = combs;
    const float x = (left + right) * inputLevel;
    const float h = x - inputFilter.lowpass (x);

    const float y3 = c[3].step (h), y2 = c[2].step (h), y1 = c[1].step (h), y0 = c[0].step (h);
    const float g1 = (y0 - y1 + y2 - y3) * groupGain;

    const float x2 = h * (g1 + 1.0f);
    const float y7 = c[7].step (x2), y6 = c[6].step (x2), y5 = c[5].step (x2), y4 = c[4].step (x2);
    const float g2 = group2Filter.lowpass (y4 - y5 + y6 - y7);

    const float x3 = x2 * (g2 + 1.0f);
    const float y11 = c[11].step (x3), y10 = c[10].step (x3), y9 = c[9].step (x3), y8 = c[8].step (x3);
    const float g3 = group3Filter.lowpass (y8 - y9 + y10 - y11);

    const float x4 = g2 + g1 + g3 + x3;
    const float y15 = c[15].step (x4), y14 = c[14].step (x4), y13 = c[13].step (x4), y12 = c[12].step (x4);
    float o = outputFilter.lowpass (g2 * 0.5f + g1 + g3 * 0.5f + y12 + y13 - y14 - y15);

    // Twice the signal, clipped to -2 .. 2.
    o = std::abs (o + 1.0f) - std::abs (o - 1.0f);
    left += o;
    right += o;
}

void SpringReverb::process (float& left, float& right) noexcept
{
    // A full sample moves the filters on without the resting bookkeeping: the rest ends
    // here, and is looked for again later.
    applyPendingSettings();
    const float inputLevel = level;
    endRest();
    restedLastBlock = false;
    processOne (left, right, inputLevel);
}

ZW6_WIDE_CLONES void SpringReverb::processBlock (float* left, float* right, int n) noexcept
{
    // The settings join once per block.
    const bool changed = applyPendingSettings();
    const float inputLevel = level;

    restedLastBlock = false;
    if (changed || inputLevel != 0.0f)
    {
        endRest();
        samplesSinceRestCheck = 0;
    }
    if (resting)
    {
        // Level 0 makes the input (left + right) x 0, a zero of either sign, which the
        // reverb treats alike; only a sum that is not finite would carry into it.
        if (sumsAreFinite (left, right, n))
        {
            processResting (left, right, n);
            restedLastBlock = true;
            return;
        }
        endRest();
    }

    // The filters in locals, so that their states stay in registers through the loop.
    ResonantLowpass input = inputFilter, group2 = group2Filter, group3 = group3Filter, output = outputFilter;

    // Each group's four combs step in the lanes of one vector, over runs in which no ring
    // wraps. The sample loop keeps processOne's order, so consecutive samples' filter
    // chains still overlap in the processor.
    for (int i = 0; i < n;)
    {
        int run = n - i;
        for (const auto& comb : combs)
            run = std::min (run, comb.samplesToEnd());

        DampedComb::Four c1 (&combs[0]), c2 (&combs[4]), c3 (&combs[8]), c4 (&combs[12]);
        float* const l = left + i;
        float* const r = right + i;

        for (int t = 0; t < run; ++t)
        {
            const float x = (l[t] + r[t]) * inputLevel;
            const float h = x - input.lowpass (x);

            const auto y1 = c1.step (h, t);
            const float g1 = (y1[0] - y1[1] + y1[2] - y1[3]) * groupGain;

            const float x2 = h * (g1 + 1.0f);
            const auto y2 = c2.step (x2, t);
            const float g2 = group2.lowpass (y2[0] - y2[1] + y2[2] - y2[3]);

            const float x3 = x2 * (g2 + 1.0f);
            const auto y3 = c3.step (x3, t);
            const float g3 = group3.lowpass (y3[0] - y3[1] + y3[2] - y3[3]);

            const float x4 = g2 + g1 + g3 + x3;
            const auto y4 = c4.step (x4, t);
            float o = output.lowpass (g2 * 0.5f + g1 + g3 * 0.5f + y4[0] + y4[1] - y4[2] - y4[3]);

            // Twice the signal, clipped to -2 .. 2.
            o = std::abs (o + 1.0f) - std::abs (o - 1.0f);
            l[t] += o;
            r[t] += o;
        }

        for (auto* group : { &c1, &c2, &c3, &c4 })
            group->finish (run);

        i += run;
    }

    inputFilter = input;
    group2Filter = group2;
    group3Filter = group3;
    outputFilter = output;

    // At level 0 the reverb runs on by itself, fed only by its filters' denormal
    // offsets, and after some seconds settles where nothing changes any more: it is
    // looked for now and then, and from then on the blocks rest.
    if (inputLevel == 0.0f)
    {
        samplesSinceRestCheck += n;
        if (samplesSinceRestCheck >= restCheckInterval)
        {
            samplesSinceRestCheck = 0;
            resting = findRestingState();
        }
    }
}
