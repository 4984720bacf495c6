#include "engine/effects/Equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    float volumeFromControl (float x)
    {
        // The sine in single precision, squared in double, as the volume law was tuned.
        const double s = std::sin (1.5707964f * x);
        return static_cast<float> (s * s);
    }
}

Equalizer::Band::Band (float sampleRate, float frequency, Output whichOutput) noexcept
    : k (4.0f / sampleRate),
      frequencyLimit (sampleRate / 4.0f),
      output (whichOutput)
{
    setFrequency (frequency);
}

void Equalizer::Band::setFrequency (float frequency) noexcept
{
    f.store (k * std::min (frequencyLimit, frequency), std::memory_order_relaxed);
}

void Equalizer::Band::process (float& left, float& right) noexcept
{
    switch (output)
    {
        case Output::low:  run<Output::low> (left, right);  break;
        case Output::band: run<Output::band> (left, right); break;
        case Output::high: run<Output::high> (left, right); break;
    }
}

Equalizer::Equalizer (float sampleRate)
    : volumeTarget (volumeFromControl (0.5f)),
      bass (sampleRate, 220.0f, Band::Output::low),
      middle (sampleRate, 1350.0f, Band::Output::band),
      treble (sampleRate, 3600.0f, Band::Output::high)
{
}

void Equalizer::processBlock (float* left, float* right, int n) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const float bassF = bass.f.load (relaxed), bassG = bass.g.load (relaxed);
    const float middleF = middle.f.load (relaxed), middleG = middle.g.load (relaxed);
    const float trebleF = treble.f.load (relaxed), trebleG = treble.g.load (relaxed);
    const float target = volumeTarget.load (relaxed);

    // The states in locals, so that they stay in registers through the loop.
    Band::Channel bassL = bass.leftState, bassR = bass.rightState;
    Band::Channel middleL = middle.leftState, middleR = middle.rightState;
    Band::Channel trebleL = treble.leftState, trebleR = treble.rightState;
    GainSmoother v = volume;

    for (int i = 0; i < n; ++i)
    {
        float l = left[i], r = right[i];
        Band::step<Band::Output::low> (bassL, l, bassF, bassG);
        Band::step<Band::Output::low> (bassR, r, bassF, bassG);
        Band::step<Band::Output::band> (middleL, l, middleF, middleG);
        Band::step<Band::Output::band> (middleR, r, middleF, middleG);
        Band::step<Band::Output::high> (trebleL, l, trebleF, trebleG);
        Band::step<Band::Output::high> (trebleR, r, trebleF, trebleG);

        const float gain = v.step (target);
        left[i] = l * gain;
        right[i] = r * gain;
    }

    bass.leftState = bassL; bass.rightState = bassR;
    middle.leftState = middleL; middle.rightState = middleR;
    treble.leftState = trebleL; treble.rightState = trebleR;
    volume = v;
}

float Equalizer::bandGainFromControl (float x)
{
    return static_cast<float> (std::pow (10.0, (24.0 * x - 12.0) / 20.0) - 1.0);
}

void Equalizer::setVolume (float x)     { volumeTarget.store (volumeFromControl (x), std::memory_order_relaxed); }
void Equalizer::setBass (float x)       { bass.setGain (bandGainFromControl (x)); }
void Equalizer::setMiddle (float x)     { middle.setGain (bandGainFromControl (x)); }
void Equalizer::setTreble (float x)     { treble.setGain (bandGainFromControl (x)); }

void Equalizer::setMiddleFrequency (float x)
{
    const float frequency = 7600.0f * x * x * x + 400.0f;
    middleFrequency.store (frequency, std::memory_order_relaxed);
    middle.setFrequency (std::max (20.0f, frequency));
}

void Equalizer::getMiddleFrequencyText (char* buffer, std::size_t size) const
{
    if (buffer == nullptr || size == 0)
        return;

    std::snprintf (buffer, size, "%d Hz", static_cast<int> (getMiddleFrequency()));
}
