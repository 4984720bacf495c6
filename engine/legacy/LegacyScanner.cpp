#include "engine/legacy/LegacyScanner.h"

#include "engine/legacy/LegacyWheelData.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Delay of each line in tenths of a second, per unit of sample rate.
    const float lineDelays[LegacyScanner::numLines] = {
        0.00061f, 0.00122f, 0.00183f, 0.00244f, 0.00305f, 0.00366f, 0.00427f, 0.00488f,
        0.0055f, 0.00611f, 0.00672f, 0.00733f, 0.00916f, 0.01038f, 0.011f,
    };
}

void LegacyScanner::setup (float sampleRate)
{
    for (int i = 0; i < numLines; ++i)
        lines[i].setSize (std::max (1, (int) (0.1f * sampleRate * lineDelays[i])));

    std::fill (std::begin (taps), std::end (taps), 0.0f);
    lfo.create (sampleRate);
    lfo.setIncrement (6.87f / sampleRate);
    chorusMix = 0.4f;
    chorusFilter.setup (0.86f, 0.75f);
}

float LegacyScanner::step (float s, int type) noexcept
{
    taps[0] = s;
    taps[1] = lines[0].step (s);

    const int* chosen = legacyScannerTapLines[std::clamp (type, 0, 5) / 2];
    for (int t = 0; t < 7; ++t)
        taps[t + 2] = lines[chosen[t]].step (s);

    const float pos = (lfo.tick() + 0.5f) * 8.0f;

    float vib = taps[0];
    if (pos > 0.0f)
    {
        const int j = std::clamp ((int) std::ceil (pos) - 1, 0, numTaps - 2);
        // Blends the neighbouring taps linearly: pos 2.3 gives j = 2 and 0.7 taps[2] + 0.3
        // taps[3], while a whole pos such as 3 gives taps[3] alone.
        vib = ((float) (j + 1) - pos) * taps[j] + (pos - (float) j) * taps[j + 1];
    }

    if ((type & 1) != 0)
        return vib * chorusMix + chorusFilter.lowpass (taps[8]);

    return vib;
}
