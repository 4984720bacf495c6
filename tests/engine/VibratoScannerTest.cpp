#include "engine/dsp/ResonantLowpass.h"
#include "engine/dsp/VariableDelay.h"
#include "engine/tonewheel/VibratoScanner.h"
#include "engine/tonewheel/VibratoTapFactors.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr float rate = 44100.0f;

std::array<int, 8> tapLengths (const VibratoScanner& s)
{
    std::array<int, 8> lengths {};
    for (int i = 0; i < 8; ++i)
        lengths[(size_t) i] = s.getTapLength (i);
    return lengths;
}

/** Scanner output for a constant input of 1, over `samples` after the taps filled. */
std::vector<float> dcResponse (VibratoScanner& s, int samples)
{
    for (int i = 0; i < 200; ++i)
        s.scan (1.0f);

    std::vector<float> out ((size_t) samples);
    for (auto& y : out)
        y = s.scan (1.0f);
    return out;
}

/** Indices where the signal rises through the level. */
std::vector<int> risingCrossings (const std::vector<float>& x, float level)
{
    std::vector<int> at;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < level && x[i] >= level)
            at.push_back ((int) i);
    return at;
}
/** The scanner done the plain way: eight rings of their own, all stepped every sample,
    and the interpolation over all ten points. The scanner must give the same bits. */
struct PlainScanner
{
    explicit PlainScanner (float sampleRate) : rate (sampleRate)
    {
        auto coefficient = [sampleRate] (float at44100) { return std::clamp (at44100 * 44100.0f / sampleRate, 0.0001f, 0.9999f); };
        scanFilter.setup (coefficient (0.48f), 0.2f);
        chorusFilter.setup (coefficient (0.95f), 0.6f);
        for (auto& tap : taps)
            tap.create ((int) (sampleRate * 0.003f));
        applyTaps();
    }

    void applyTaps()
    {
        scanFilter.clear();
        chorusFilter.clear();
        if (type < 0 || type >= 6)
            return;
        const float depthSamples = depth * 0.001f * rate;
        for (size_t i = 0; i < taps.size(); ++i)
            taps[i].setLength ((int) (depthSamples * vibratoTapFactors[(size_t) (type / 2)][i]));
    }

    float scan (float x)
    {
        if (pending)
            applyTaps();
        pending = false;

        std::array<float, 10> v;
        v[0] = x;
        for (size_t i = 0; i < taps.size(); ++i)
            v[i + 1] = taps[i].step (x);
        v[9] = x;

        phase += 6.87f / rate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float u = std::fabs (2.0f * phase - 1.0f) * 8.0f;
        const int i = std::min ((int) u, 8);
        const float s = (v[(size_t) i] + (v[(size_t) i + 1] - v[(size_t) i]) * (u - (float) i)) * (1.0f - u * 0.06f);
        const float out = scanFilter.lowpassWithoutOffset (s);
        return (type & 1) == 0 ? out : out * 0.65f + chorusFilter.lowpassWithoutOffset (v[8]);
    }

    float rate;
    std::array<VariableDelay, 8> taps;
    ResonantLowpass scanFilter, chorusFilter;
    float phase = 0.0f;
    int type = 5;
    float depth = 1.0f;
    bool pending = false;
};
} // namespace

TEST (VibratoScannerTaps, SameBitsAsEightRingsSteppedEverySample)
{
    // Changes of type and depth land at random moments: often before a ring made its
    // first pass, so that the slots a ring keeps across a change are heard too.
    for (const float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
    {
        VibratoScanner s (sampleRate);
        PlainScanner plain (sampleRate);
        std::uint32_t seed = 12345u;
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };

        int mismatches = 0;
        for (int n = 0; n < 40000; ++n)
        {
            if (next() % 97 == 0)
            {
                const int type = (int) (next() % 8) - 1; // -1 and 6 keep the taps
                s.setType (type);
                if (type != plain.type)
                    plain.pending = true;
                plain.type = type;
            }
            if (next() % 151 == 0)
            {
                const float depth = (float) (next() % 5) * 0.25f;
                s.setDepth (depth);
                if (depth + 0.5f != plain.depth)
                    plain.pending = true;
                plain.depth = depth + 0.5f;
            }

            const float x = (float) (next() % 2001) / 1000.0f - 1.0f;
            const float a = s.scan (x);
            const float b = plain.scan (x);
            if (std::memcmp (&a, &b, sizeof a) != 0 && ++mismatches < 5)
                ADD_FAILURE() << "sample " << n << " at " << sampleRate << ": " << a << " vs " << b;
        }
        EXPECT_EQ (mismatches, 0) << "at " << sampleRate;
    }
}

TEST (VibratoScannerTaps, SameBitsAcrossTheRestsOfAnOrganAtRest)
{
    // Between notes the scanner is fed +0 for as long as no key is routed to it; once its
    // taps and filters hold nothing else it rests, and the sweep goes on alone. Notes
    // after a rest, changes of type and depth during one, and a -0 (which ends no rest in
    // the plain scanner's arithmetic either) give the same bits as the plain scanner.
    // Run as the audio thread runs it: denormals flushed, so that the filters settle.
    const juce::ScopedNoDenormals noDenormals;

    struct Stretch { int samples; float level; int type; float depth; };
    const Stretch stretches[] = {
        { 3000, 0.7f, 5, 0.5f },       // a chord on chorus 3
        { 40000, 0.0f, 5, 0.5f },      // a rest long enough to settle
        { 500, 0.3f, 5, 0.5f },        // a note
        { 30000, 0.0f, 2, 0.25f },     // a rest on vibrato 2, the type changed as it begins
        { 20000, 0.0f, 3, 0.25f },     // the type changed during the rest
        { 1, -0.0f, 3, 0.25f },        // a -0 in the input
        { 20000, 0.0f, 3, 1.0f },      // the depth changed during the rest
        { 2000, -0.5f, 3, 1.0f },      // a note after it
        { 30000, 0.0f, 0, 1.0f },
    };

    for (const float sampleRate : { 44100.0f, 96000.0f })
    {
        VibratoScanner s (sampleRate);
        PlainScanner plain (sampleRate);
        int mismatches = 0, restingSamples = 0, n = 0;

        for (const auto& stretch : stretches)
        {
            s.setType (stretch.type);
            s.setDepth (stretch.depth);
            plain.pending = plain.type != stretch.type || plain.depth != stretch.depth + 0.5f;
            plain.type = stretch.type;
            plain.depth = stretch.depth + 0.5f;

            for (int i = 0; i < stretch.samples; ++i, ++n)
            {
                // A slow wave at the stretch's level, or exactly the level (0 or -0).
                const float x = stretch.level == 0.0f ? stretch.level : stretch.level * std::sin ((float) i * 0.01f);
                restingSamples += s.isResting() ? 1 : 0;
                const float a = s.scan (x);
                const float b = plain.scan (x);
                if (std::memcmp (&a, &b, sizeof a) != 0 && ++mismatches < 5)
                    ADD_FAILURE() << "sample " << n << " at " << sampleRate << ": " << a << " vs " << b;
            }
        }
        EXPECT_EQ (mismatches, 0) << "at " << sampleRate;
        EXPECT_GT (restingSamples, 60000) << "the scanner never rested at " << sampleRate;
        EXPECT_NEAR (s.getPhase(), plain.phase, 0.0f) << "the sweep at " << sampleRate;
    }
}

TEST (VibratoScannerTaps, LengthsPerTypeAndDepth)
{
    struct Case { float sampleRate; int type; float depthKnob; std::array<int, 8> lengths; };
    const Case cases[] = {
        { 44100.0f, 5, 0.5f, { 2, 8, 16, 24, 32, 40, 45, 48 } },
        { 44100.0f, 4, 0.5f, { 2, 8, 16, 24, 32, 40, 45, 48 } },
        { 44100.0f, 0, 0.5f, { 2, 5, 8, 10, 13, 16, 18, 21 } },
        { 44100.0f, 3, 0.5f, { 2, 5, 10, 16, 21, 26, 29, 32 } },
        { 44100.0f, 5, 1.0f, { 4, 12, 24, 36, 48, 60, 68, 72 } },
        { 44100.0f, 1, 0.0f, { 1, 2, 4, 5, 6, 8, 9, 10 } },
        { 48000.0f, 5, 0.5f, { 2, 8, 17, 26, 35, 43, 49, 52 } },
    };

    for (const auto& c : cases)
    {
        VibratoScanner s (c.sampleRate);
        s.setDepth (c.depthKnob);
        s.setType (c.type);
        s.scan (0.0f);
        EXPECT_EQ (tapLengths (s), c.lengths) << "type " << c.type << " depth " << c.depthKnob << " at " << c.sampleRate;
        EXPECT_EQ (s.getTapCapacity(), (int) (c.sampleRate * 0.003f));
    }
}

TEST (VibratoScannerTaps, ChangesTakeEffectAtTheNextSample)
{
    VibratoScanner s (rate);
    s.scan (0.0f);
    const auto c3 = tapLengths (s);
    EXPECT_EQ (s.getType(), 5);
    EXPECT_EQ (c3[7], 48);

    s.setType (0);
    s.setDepth (1.0f);
    EXPECT_EQ (tapLengths (s), c3) << "the taps are not touched by the setter's thread";
    s.scan (0.0f);
    EXPECT_EQ (s.getTapLength (7), 32);

    // A type outside the six is stored but keeps the taps.
    s.setType (9);
    s.scan (0.0f);
    EXPECT_EQ (s.getType(), 9);
    EXPECT_EQ (s.getTapLength (7), 32);

    // A depth far beyond the knob's range stays inside the taps' capacity.
    s.setType (4);
    s.setDepth (100.0f);
    s.scan (0.0f);
    EXPECT_EQ (s.getTapLength (7), s.getTapCapacity());

    s.setDepth (std::nanf (""));
    EXPECT_FLOAT_EQ (s.getDepth(), 100.5f);
}

TEST (VibratoScannerSweep, PeakDelayFollowsTypeAndDepth)
{
    // At the start of the sweep the scanner reads the longest tap, so an impulse comes
    // back after that tap's delay (the tap returns the sample written length - 1 steps
    // earlier; the vibrato's smoothing filter adds a sample or two).
    struct Case { int type; float depthKnob; int longest; };
    const Case cases[] = {
        { 0, 0.5f, 21 }, { 1, 0.5f, 21 }, { 2, 0.5f, 32 }, { 3, 0.5f, 32 },
        { 4, 0.5f, 48 }, { 5, 0.5f, 48 }, { 4, 1.0f, 72 }, { 4, 0.0f, 24 },
    };

    for (const auto& c : cases)
    {
        VibratoScanner s (rate);
        s.setType (c.type);
        s.setDepth (c.depthKnob);

        int peakAt = -1;
        float peak = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            const float y = std::fabs (s.scan (i == 0 ? 1.0f : 0.0f));
            if (y > peak)
            {
                peak = y;
                peakAt = i;
            }
        }

        EXPECT_GE (peakAt, c.longest - 1) << "type " << c.type << " depth " << c.depthKnob;
        EXPECT_LE (peakAt, c.longest + 3) << "type " << c.type << " depth " << c.depthKnob;
    }
}

TEST (VibratoScannerSweep, SweepsAt687HzBetweenFullAndLongestTapLevel)
{
    VibratoScanner s (rate);
    s.setType (0);
    const auto out = dcResponse (s, 4 * 6420);

    const auto crossings = risingCrossings (out, 0.76f);
    ASSERT_GE (crossings.size(), 3u);
    for (size_t i = 1; i < crossings.size(); ++i)
        EXPECT_NEAR (crossings[i] - crossings[i - 1], rate / 6.87f, 1.5f);

    // At mid-sweep the undelayed input passes whole; at the ends the longest tap at 52 %.
    EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 1.0f, 0.002f);
    EXPECT_NEAR (*std::min_element (out.begin(), out.end()), 0.52f, 0.002f);
}

TEST (VibratoScannerSweep, ChorusMixesScannedAndLongestTap)
{
    struct Case { int type; float mixKnob; float expectedMax; float expectedMin; };
    const Case cases[] = {
        { 0, 0.5f, 1.0f, 0.52f },               // vibrato: the scanned signal alone
        { 1, 0.5f, 1.65f, 1.0f + 0.52f * 0.65f },
        { 3, 1.0f, 1.975f, 1.0f + 0.52f * 0.975f },
        { 5, 0.0f, 1.325f, 1.0f + 0.52f * 0.325f },
    };

    for (const auto& c : cases)
    {
        VibratoScanner s (rate);
        s.setType (c.type);
        s.setMix (c.mixKnob);
        const auto out = dcResponse (s, 6500);
        EXPECT_NEAR (*std::max_element (out.begin(), out.end()), c.expectedMax, 0.003f) << "type " << c.type;
        EXPECT_NEAR (*std::min_element (out.begin(), out.end()), c.expectedMin, 0.003f) << "type " << c.type;
    }
}

TEST (VibratoScannerRouting, ManualsCrossfadeIntoAndOutOfTheScanner)
{
    VibratoScanner s (rate);
    s.setLower (false);

    // Upper fades in over 10 ms; the sum of both paths stays whole (no click).
    int rampSamples = 0;
    float scanned = 0.0f, direct = 0.0f;
    while (s.getUpperRamp() < 1.0f && rampSamples < 1000)
    {
        s.route (1.0f, 0.5f, scanned, direct);
        EXPECT_NEAR (scanned + direct, 1.5f, 1e-5f);
        ++rampSamples;
    }
    EXPECT_NEAR (rampSamples, 441, 1);

    s.route (1.0f, 0.5f, scanned, direct);
    EXPECT_FLOAT_EQ (scanned, 1.0f);
    EXPECT_FLOAT_EQ (direct, 0.5f) << "lower manual and pedals bypass the scanner";

    // Swap: upper out, lower in.
    s.setUpper (false);
    s.setLower (true);
    for (int i = 0; i < 441; ++i)
    {
        s.route (1.0f, 0.5f, scanned, direct);
        EXPECT_NEAR (scanned + direct, 1.5f, 1e-5f);
    }
    s.route (1.0f, 0.5f, scanned, direct);
    EXPECT_FLOAT_EQ (scanned, 0.5f);
    EXPECT_FLOAT_EQ (direct, 1.0f);
}

TEST (VibratoScannerRouting, BothOffStillRunsTheScannerOnSilence)
{
    VibratoScanner s (rate);
    s.setUpper (false);
    s.setLower (false);

    for (int i = 0; i < 2000; ++i)
    {
        float scanned = 1.0f, direct = 0.0f;
        s.route (0.3f, 0.2f, scanned, direct);
        EXPECT_EQ (scanned, 0.0f);
        EXPECT_NEAR (direct, 0.5f, 1e-6f);
        EXPECT_EQ (s.scan (scanned), 0.0f);
    }
    EXPECT_GT (s.getPhase(), 0.3f) << "the sweep keeps running";
}
