/*
 * Shared helpers for the legacy engine tests: build an engine at a chosen sample rate tuned to 440
 * Hz, feed it three-byte MIDI messages, render runs of mono samples and measure the power at one
 * frequency.
 */
#pragma once

#include "engine/legacy/LegacyOrganEngine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace legacytest
{
    inline std::unique_ptr<LegacyOrganEngine> makeEngine (float rate = 44100.0f)
    {
        return std::make_unique<LegacyOrganEngine> (rate, 440.0f);
    }

    inline void send (LegacyOrganEngine& e, int status, int d1, int d2)
    {
        /* Each argument is cut to a byte, so values above 255 wrap. */
        e.handleMidiMessage ((std::uint8_t) status, (std::uint8_t) d1, (std::uint8_t) d2);
    }

    inline std::vector<float> render (LegacyOrganEngine& e, int samples)
    {
        /* One renderSample call per element, so the engine advances exactly samples steps. */
        std::vector<float> out ((size_t) samples);
        for (auto& y : out)
            y = e.renderSample();
        return out;
    }

    /** Power of one frequency in a signal (Goertzel). */
    inline double powerAt (const std::vector<float>& x, double hz, double rate)
    {
        /* Goertzel recursion: w is the target frequency in radians per sample, and c = 2cos(w)
           makes s0 = x + c*s1 - s2 resonate at it, for any frequency, not only a DFT bin. */
        const double w = 2.0 * 3.14159265358979323846 * hz / rate;
        const double c = 2.0 * std::cos (w);
        double s1 = 0, s2 = 0;
        for (float v : x)
        {
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        /* Squared magnitude from the last two states, unnormalised, so for a steady tone it grows
           with the square of the signal length; compare only results over equal lengths. */
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    }
}
