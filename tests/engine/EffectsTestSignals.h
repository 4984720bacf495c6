#pragma once

// Small signal helpers for the effect block tests: sines in, amplitude of one
// frequency out.

#include <cmath>
#include <functional>
#include <vector>

namespace effects_test
{
    constexpr double twoPi = 6.283185307179586;

    inline std::vector<float> sine (double hz, double sampleRate, int numSamples, double amplitude = 1.0)
    {
        std::vector<float> v ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            v[(size_t) i] = (float) (amplitude * std::sin (twoPi * hz * i / sampleRate));
        return v;
    }

    /** Amplitude of the component at hz in x[start .. start + length) (Goertzel); the
        window should hold a whole number of periods of every component present. */
    inline double amplitudeAt (const std::vector<float>& x, double hz, double sampleRate, size_t start, size_t length)
    {
        const double w = twoPi * hz / sampleRate;
        const double coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (size_t i = start; i < start + length; ++i)
        {
            const double s = x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }

        const double re = s1 - s2 * std::cos (w);
        const double im = s2 * std::sin (w);
        return 2.0 * std::sqrt (re * re + im * im) / (double) length;
    }

    inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

    /** Runs a stereo in-place process over a mono input fed to both channels. */
    template <typename Block>
    void renderStereo (Block& block, const std::vector<float>& in, std::vector<float>& outL, std::vector<float>& outR)
    {
        outL.resize (in.size());
        outR.resize (in.size());

        for (size_t i = 0; i < in.size(); ++i)
        {
            float l = in[i], r = in[i];
            block.process (l, r);
            outL[i] = l;
            outR[i] = r;
        }
    }
}
