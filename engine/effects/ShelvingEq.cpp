#include "engine/effects/ShelvingEq.h"
#include "engine/dsp/WideClones.h"
#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/HeldValue.h"

#include <algorithm>
#include <type_traits>

namespace
{
    // The tone filters were voiced at 48000 Hz.
    float coefficientFor (float sampleRate, float atVoicingRate)
    {
        return std::clamp (48000.0f / sampleRate * atVoicingRate, 0.0001f, 0.9999f);
    }
}

ShelvingEq::ShelvingEq (float sampleRate)
{
    trebleFilter.setup (coefficientFor (sampleRate, 0.45f), 0.5f);
    bassFilter.setup (coefficientFor (sampleRate, 0.065f), 0.5f);
}

void ShelvingEq::setGain (float x)   { gainTarget = x; }
void ShelvingEq::setBass (float x)   { bassTarget = x; }
void ShelvingEq::setTreble (float x) { trebleTarget = x; }

ZW6_WIDE_CLONES void ShelvingEq::processBlock (float* samples, int n) noexcept
{
    // step() with its filters side by side (treble's low-pass in lane 0, bass's in lane 1)
    // and its smoothers side by side (bass, treble, gain in lanes 0 .. 2): each lane does
    // the scalar arithmetic in the same order, so every sample is step()'s to the bit.
    using float_lanes::Lanes;
    const Lanes f { trebleFilter.getF(), bassFilter.getF(), 0.5f, 0.5f };
    const Lanes fb { trebleFilter.getFeedback(), bassFilter.getFeedback(), 0.0f, 0.0f };
    Lanes s1 { trebleFilter.getState1(), bassFilter.getState1(), 0.0f, 0.0f };
    Lanes s2 { trebleFilter.getState2(), bassFilter.getState2(), 0.0f, 0.0f };

    const Lanes a { bass.a, treble.a, gain.a, 0.0f };
    const Lanes b { bass.b, treble.b, gain.b, 0.0f };
    const Lanes goal { bassTarget, trebleTarget, gainTarget, 0.0f };
    Lanes smoothed { bass.state, treble.state, gain.state, 0.0f };

    // Smoothers that one step leaves as they are, to the bit, stay there for every later
    // step (each depends on nothing else): the loop then leaves them out.
    const Lanes next = (smoothed + 0.000001f) * a + goal * b;
    const auto settledBits = (float_lanes::Ints) next == (float_lanes::Ints) smoothed;
    const bool smoothersSettled = settledBits[0] != 0 && settledBits[1] != 0 && settledBits[2] != 0;

    auto step = [&] (float x, auto settled)
    {
        // ResonantLowpass::lowpass of both filters.
        const Lanes in = Lanes { x, x, 0.0f, 0.0f } + 1.0e-8f;
        s1 = ((s1 - s2) * fb + (in - s1)) * f + s1;
        s2 = (s1 - s2) * f + s2;

        // GainSmoother::step of the three smoothers.
        if constexpr (! decltype (settled)::value)
            smoothed = (smoothed + 0.000001f) * a + goal * b;

        const float lp1 = s2[0], lp2 = s2[1];
        return (x + smoothed[1] * (x - lp1) + smoothed[0] * lp2) * smoothed[2];
    };
    auto run = [&] (int from, auto settled)
    {
        for (int i = from; i < n; ++i)
            samples[i] = step (samples[i], settled);
    };

    // At rest the engine's silence comes as one value, block after block, and the filters
    // settle where a step of that value leaves them, to the bit: with the smoothers
    // settled too each step gives the same sample, and one step stands for the block.
    int from = 0;
    if (smoothersSettled && n > 0 && held_value::holdsOneValue (samples, n))
    {
        const Lanes s1Before = s1, s2Before = s2;
        const float y = step (samples[0], std::true_type {});
        const auto same = ((float_lanes::Ints) s1 == (float_lanes::Ints) s1Before) & ((float_lanes::Ints) s2 == (float_lanes::Ints) s2Before);
        if (same[0] != 0 && same[1] != 0)
        {
            held_value::fill (samples, n, y);
            return;
        }

        // Not settled yet: that step was the block's first sample.
        samples[0] = y;
        from = 1;
    }

    if (smoothersSettled)
        run (from, std::true_type {});
    else
        run (from, std::false_type {});

    trebleFilter.setState (s1[0], s2[0]);
    bassFilter.setState (s1[1], s2[1]);
    bass.state = smoothed[0];
    treble.state = smoothed[1];
    gain.state = smoothed[2];
}
