#pragma once

// Rendering and measuring helpers for the tonewheel engine tests.

#include "engine/tonewheel/OrganEngine.h"

#include <cmath>
#include <vector>

namespace organtest
{
inline std::vector<float> render (OrganEngine& engine, int samples)
{
    std::vector<float> out ((std::size_t) samples);
    for (auto& s : out)
        s = engine.renderSample();
    return out;
}

inline double rms (const std::vector<float>& x, std::size_t from = 0)
{
    double sum = 0.0;
    for (auto i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

/** Magnitude of the Hann-windowed DFT of x at hz. */
inline double magnitudeAt (const std::vector<float>& x, double hz, double sampleRate)
{
    const double w = 2.0 * M_PI * hz / sampleRate;
    const double n = (double) x.size();
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / n);
        re += win * x[i] * std::cos (w * (double) i);
        im -= win * x[i] * std::sin (w * (double) i);
    }
    return std::sqrt (re * re + im * im) / n;
}

/** The frequency of the strongest component within +-3 % of a guess: a grid search
    followed by a parabolic refinement.
*/
inline double peakFrequencyNear (const std::vector<float>& x, double guess, double sampleRate)
{
    const int steps = 120;
    double bestHz = guess, bestMag = -1.0;
    const double lo = guess * 0.97, step = guess * 0.06 / steps;
    for (int i = 0; i <= steps; ++i)
    {
        const double hz = lo + step * i;
        const double m = magnitudeAt (x, hz, sampleRate);
        if (m > bestMag)
        {
            bestMag = m;
            bestHz = hz;
        }
    }

    // Golden-section refinement around the best grid point.
    double a = bestHz - step, b = bestHz + step;
    const double g = 0.5 * (std::sqrt (5.0) - 1.0);
    for (int i = 0; i < 30; ++i)
    {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (magnitudeAt (x, c, sampleRate) > magnitudeAt (x, d, sampleRate))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

/** The engine with every drawbar of both manuals and the pedals in. */
inline void allDrawbarsIn (OrganEngine& engine)
{
    for (int d = 0; d < OrganEngine::numDrawbars; ++d)
    {
        engine.setUpperDrawbar (d, 0.0f);
        engine.setLowerDrawbar (d, 0.0f);
    }
    engine.setPedalDrawbar16 (0.0f);
    engine.setPedalDrawbar8 (0.0f);
}

/** Frequency of a wheel's table as the generator defines it, from the tuning alone. */
inline double expectedWheelFrequency (int wheel, double sampleRate, double a4)
{
    double acc = a4 * 0.015625 * std::pow (1.059463094359, 3.0);
    std::vector<float> note (128);
    for (auto& f : note)
    {
        f = (float) acc;
        acc *= 1.059463094359;
    }

    const int base = (wheel - 1) % 12 + 1;
    const int len = (int) ((float) sampleRate / note[(std::size_t) (23 + base)]);
    if (wheel <= 84)
        return (double) ((float) sampleRate / (float) len) * (double) (1 << ((wheel - 1) / 12));

    const int topLen = (int) ((float) len * 0.998f);
    return (double) ((float) sampleRate / (float) topLen * 128.0f);
}
}
