/*
 * A three-band stereo equaliser followed by a smoothed output volume, with left and right carried
 * in lanes 0 and 1 so that each channel runs the same scalar filter. Each band's step adds its
 * chosen filter output, times gain minus one, back onto the signal. The bands run in series: bass,
 * then middle, then treble. processBlock copies every band's coefficient, gain and state into
 * locals, runs the loop, and writes the states back. The setters turn normalised controls into
 * band gains, volume target and middle frequency.
 */
#include "engine/effects/Equalizer.h"
#include "engine/dsp/WideClones.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <cmath>
#include <cstdio>

namespace
{
    // Worked values: x = 0.5 gives about 0.5, and x = 1 gives about 1.
    float volumeFromControl (float x)
    {
        // The sine in single precision, squared in double, as the volume law was tuned.
        const double s = std::sin (1.5707964f * x);
        return static_cast<float> (s * s);
    }
}

// k and frequencyLimit are initialised before the body calls setFrequency, which reads both.
Equalizer::Band::Band (float sampleRate, float frequency, Output whichOutput) noexcept
    : k (4.0f / sampleRate),
      frequencyLimit (sampleRate / 4.0f),
      output (whichOutput)
{
    setFrequency (frequency);
}

void Equalizer::Band::setFrequency (float frequency) noexcept
{
    // At 48000 Hz, 220 Hz gives f = 4 × 220 / 48000 ≈ 0.0183; anything above 12000 Hz gives f = 1.
    f = k * std::min (frequencyLimit, frequency);
}

void Equalizer::Band::process (float& left, float& right) noexcept
{
    // Lanes 2 and 3 are filled with zero and never read back.
    float_lanes::Lanes x { left, right, 0.0f, 0.0f };

    switch (output)
    {
        case Output::low:  run<Output::low> (x);  break;
        case Output::band: run<Output::band> (x); break;
        case Output::high: run<Output::high> (x); break;
    }

    left = x[0];
    right = x[1];
}

Equalizer::Equalizer (float sampleRate)
    : volumeTarget (volumeFromControl (0.5f)),
      bass (sampleRate, 220.0f, Band::Output::low),
      middle (sampleRate, 1350.0f, Band::Output::band),
      treble (sampleRate, 3600.0f, Band::Output::high)
{
}

ZW6_WIDE_CLONES void Equalizer::processBlock (float* left, float* right, int n) noexcept
{
    // The settings are read once, so a setter called during the block takes effect from the next
    // block.
    const float bassF = bass.f, bassG = bass.g;
    const float middleF = middle.f, middleG = middle.g;
    const float trebleF = treble.f, trebleG = treble.g;
    const float target = volumeTarget;

    // The states in locals, so that they stay in registers through the loop.
    Band::State bassState = bass.state, middleState = middle.state, trebleState = treble.state;
    GainSmoother v = volume;

    // A volume that one step leaves as it is, to the bit, stays there for every later
    // step (it depends on nothing else): the loop then only multiplies by it.
    GainSmoother probe = v;
    // The step runs on a copy, so this test leaves v unchanged; the comparison is bit-exact, not
    // approximate.
    const bool volumeSettled = std::bit_cast<std::uint32_t> (probe.step (target)) == std::bit_cast<std::uint32_t> (v.state);

    auto run = [&] (auto settled)
    {
        for (int i = 0; i < n; ++i)
        {
            float_lanes::Lanes x { left[i], right[i], 0.0f, 0.0f };
            Band::step<Band::Output::low> (bassState, x, bassF, bassG);
            Band::step<Band::Output::band> (middleState, x, middleF, middleG);
            Band::step<Band::Output::high> (trebleState, x, trebleF, trebleG);

            // settled is a constant type in each instantiation of run, so the choice here is fixed
            // per loop.
            const float gain = settled ? v.state : v.step (target);
            left[i] = x[0] * gain;
            right[i] = x[1] * gain;
        }
    };
    if (volumeSettled)
        run (std::true_type {});
    else
        run (std::false_type {});

    // The states are written back so that the next block, or process(), continues where this one
    // ended.
    bass.state = bassState;
    middle.state = middleState;
    treble.state = trebleState;
    volume = v;
}

float Equalizer::bandGainFromControl (float x)
{
    // Worked values: x = 0 gives ≈ −0.749, x = 0.5 gives 0, and x = 1 gives ≈ 2.98.
    return static_cast<float> (std::pow (10.0, (24.0 * x - 12.0) / 20.0) - 1.0);
}

void Equalizer::setVolume (float x)     { volumeTarget = volumeFromControl (x); }
void Equalizer::setBass (float x)       { bass.setGain (bandGainFromControl (x)); }
void Equalizer::setMiddle (float x)     { middle.setGain (bandGainFromControl (x)); }
void Equalizer::setTreble (float x)     { treble.setGain (bandGainFromControl (x)); }

void Equalizer::setMiddleFrequency (float x)
{
    // Worked values: x = 0 gives 400, x = 0.5 gives 1350 (the default), and x = 1 gives 8000.
    const float frequency = 7600.0f * x * x * x + 400.0f;
    middleFrequency.store (frequency, std::memory_order_relaxed);
    // The stored frequency is left unclamped; only the filter sees the 20 Hz floor.
    middle.setFrequency (std::max (20.0f, frequency));
}

void Equalizer::getMiddleFrequencyText (char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return;

    // The value is truncated, so 1350.7 prints as "1350 Hz", and snprintf cuts the text to size.
    std::snprintf (buffer, size, "%d Hz", static_cast<int> (getMiddleFrequency()));
}
