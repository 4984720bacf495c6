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
    const float coef = f.load (std::memory_order_relaxed);
    const float gain = g.load (std::memory_order_relaxed);

    auto run = [coef, gain, this] (Channel& c, float& x)
    {
        c.low = c.low + coef * c.band;
        c.high = x - c.low - c.band;
        c.band = c.band + coef * c.high;

        switch (output)
        {
            case Output::low:  x += gain * c.low;  break;
            case Output::band: x += gain * c.band; break;
            case Output::high: x += gain * c.high; break;
        }
    };

    run (leftState, left);
    run (rightState, right);
}

Equalizer::Equalizer (float sampleRate)
    : volumeTarget (volumeFromControl (0.5f)),
      bass (sampleRate, 220.0f, Band::Output::low),
      middle (sampleRate, 1350.0f, Band::Output::band),
      treble (sampleRate, 3600.0f, Band::Output::high)
{
}

void Equalizer::process (float& left, float& right) noexcept
{
    bass.process (left, right);
    middle.process (left, right);
    treble.process (left, right);

    const float v = volume.step (volumeTarget.load (std::memory_order_relaxed));
    left *= v;
    right *= v;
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
